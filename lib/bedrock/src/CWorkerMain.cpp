#include "bedrock/CWorkerMain.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>

#include "bedrock/CMutex.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "toolbelt/ErrorClasses.h"

namespace {
std::atomic<CWorkerMain*> sCurrent{nullptr};

sigset_t WaitedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, CWorkerMain::WakeSignal());
  return set;
}
}  // namespace

int CWorkerMain::WakeSignal() { return SIGRTMIN + 2; }

CWorkerMain::CWorkerMain()
    : mMainThread(pthread_self()),
      mLauncher(CProcessServices::GetProcessServices().GetLauncherPID()) {
  sigset_t set = WaitedSignals();
  int rc = pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (rc != 0)
    throw HierarchicalException(ThreadErrors::kClass, ThreadErrors::kSignalMask, ThreadErrors::kOnly, rc);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  CProcessServices::GetProcessServices().Setup();
  sCurrent.store(this);
}

CWorkerMain::CWorkerMain(int argc, char** argv) : CWorkerMain() {
  CProcessServices::GetProcessServices().KeepArguments(argc, argv);
}

CWorkerMain::~CWorkerMain() {
  CWorkerMain* self = this;
  sCurrent.compare_exchange_strong(self, nullptr);
}

CWorkerMain* CWorkerMain::GetCurrent() { return sCurrent.load(); }

void CWorkerMain::SetTerminationHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> guard(mLock);
  mTerminationHandler = std::move(handler);
}

void CWorkerMain::SetLauncherGoneHandler(std::function<void(pid_t launcher)> handler) {
  std::lock_guard<std::mutex> guard(mLock);
  mLauncherGoneHandler = std::move(handler);
}

void CWorkerMain::PostTask(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(mLock);
    mTasks.push_back(std::move(task));
  }
  Wake();
}

void CWorkerMain::Wake() { pthread_kill(mMainThread, WakeSignal()); }

void CWorkerMain::RunTasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> guard(mLock);
      if (mTasks.empty()) return;
      task = std::move(mTasks.front());
      mTasks.pop_front();
    }
    task();
  }
}

void CWorkerMain::Run(const std::function<bool()>& finished) {
  const sigset_t set = WaitedSignals();
  const timespec pause{0, 50 * 1000 * 1000};
  for (;;) {
    RunTasks();
    if (finished()) break;
    int sig = sigtimedwait(&set, nullptr, &pause);
    if (sig == SIGTERM) {
      std::function<void()> handler;
      {
        std::lock_guard<std::mutex> guard(mLock);
        handler = mTerminationHandler;
      }
      if (handler) handler();
    }
    // Anything else (the wake signal, a time-out, EINTR) just goes round again.
    if (!mLauncherGoneSeen) {
      std::function<void(pid_t)> handler;
      {
        std::lock_guard<std::mutex> guard(mLock);
        handler = mLauncherGoneHandler;
      }
      if (handler && CProcessServices::GetProcessServices().IsLauncherGone(mLauncher)) {
        mLauncherGoneSeen = true;
        handler(mLauncher);
      }
    }
  }
  RunTasks();
}

void CWorkerMain::RunUntilThreadEnds(CThread* const* slot, CMutex& mutex) {
  Run([slot, &mutex] {
    StMutexLocker lock(mutex);
    return *slot == nullptr;
  });
}
