#include "bedrock/CWorkerMain.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "bedrock/CMutex.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/CThread.h"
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

// Offers one delivery; true when it is done with (taken, or dropped by an exception).
template <class Delivery>
bool Offer(const Delivery& delivery) {
  try {
    return delivery();
  } catch (...) {
    return true;
  }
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

void CWorkerMain::TerminateByDefault() {
  std::signal(SIGTERM, SIG_DFL);
  sigset_t terminate;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &terminate, nullptr);
  std::raise(SIGTERM);
}

int CWorkerMain::RunProgram(int argc, char** argv, const WorkerProgram& program) {
  // First of all, before any thread exists: SIGTERM blocked everywhere and taken by this
  // thread alone, SIGPIPE ignored, the argument area free for the display name.
  CWorkerMain frame(argc, argv);
  // What the worker thread touches as it ends outlives it, whatever becomes of this call.
  static CThread* sWorker = nullptr;
  static CMutex sWorkerMutex;
  static CSemaphore sWorkerDone;

  // Deliveries not yet taken: a SIGTERM, and the launcher that has died (0: none).
  bool terminationPending = false;
  pid_t goneLauncher = 0;
  auto deliver = [&] {
    if (!terminationPending && goneLauncher == 0) return;
    StMutexLocker lock(sWorkerMutex);
    if (terminationPending && Offer([&] { return program.terminate(sWorker); }))
      terminationPending = false;
    if (goneLauncher != 0 && Offer([&] { return program.launcherGone(sWorker, goneLauncher); }))
      goneLauncher = 0;
  };
  if (program.terminate) {
    frame.SetTerminationHandler([&] {
      terminationPending = true;
      deliver();
    });
  }
  if (program.launcherGone) {
    frame.SetLauncherGoneHandler([&](pid_t launcher) {
      goneLauncher = launcher;
      deliver();
    });
  }

  CThread* thread = program.makeWorker(&sWorker, &sWorkerMutex, &sWorkerDone);
  if (!program.threadName.empty()) thread->SetName(program.threadName);
  {
    StMutexLocker lock(sWorkerMutex);
    sWorker = thread;
  }
  try {
    thread->Start();
  } catch (...) {
    {
      StMutexLocker lock(sWorkerMutex);
      sWorker = nullptr;
    }
    delete thread;  // never started: still ours
    return 1;
  }
  frame.Run([&] {
    deliver();
    if (program.finished) return program.finished();
    StMutexLocker lock(sWorkerMutex);
    return sWorker == nullptr;
  });
  sWorkerDone.Wait();
  // The thread posts its end while it still holds the mutex: take it once, so that the
  // thread is past its last touch of both.
  { StMutexLocker lock(sWorkerMutex); }
  return program.exitStatus ? program.exitStatus() : 0;
}
