// The frame is tested in a child process: the test program starts itself again with
// QV_WORKER_MAIN_CHILD set and only the child body selected, so that the child's main
// thread is the first and only thread when the frame is made, as in a real worker.
#include "bedrock/CWorkerMain.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bedrock/CMutex.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CThread.h"
#include "bedrock/StMutexLocker.h"
#include "testsupport/TempFolder.h"

namespace {

// glibc hands argc/argv to .init_array functions: the original argument area, which the
// display-name code rewrites.
int sArgc = 0;
char** sArgv = nullptr;
void CaptureArguments(int argc, char** argv, char**) {
  sArgc = argc;
  sArgv = argv;
}
__attribute__((section(".init_array"), used)) void (*sCaptureArguments)(int, char**, char**) =
    &CaptureArguments;

const char* kChildVariable = "QV_WORKER_MAIN_CHILD";

void Append(const std::string& path, const std::string& line) {
  std::ofstream(path, std::ios::app) << line << "\n" << std::flush;
}

bool OnMainThread() { return CThread::CurrentThreadID() == long(getpid()); }

// The worker thread: posts a task to the main thread, then waits for SIGTERM's handler.
class Worker : public CThread {
public:
  Worker(CThread** slot, CMutex* mutex, std::string out, std::atomic<bool>* stop)
      : CThread(slot, mutex), mOut(std::move(out)), mStop(stop) {
    *slot = this;
  }

protected:
  void Run() override {
    std::string out = mOut;
    CWorkerMain::GetCurrent()->PostTask([out] {
      Append(out, std::string("task ") + (OnMainThread() ? "main" : "other"));
    });
    while (!mStop->load()) CThread::Sleep(0.01);
    Append(mOut, "worker done");
  }

private:
  std::string mOut;
  std::atomic<bool>* mStop;
};

TEST(CWorkerMainChild, Body) {
  if (!std::getenv(kChildVariable)) {
    GTEST_SKIP() << "runs only as the child of CWorkerMain.TermAndTasksReachTheMainThread";
  }
  // A copy: the display name overwrites the area the environment strings started in.
  const std::string out = std::getenv(kChildVariable);
  std::string argv0 = sArgv[0];
  CWorkerMain frame(sArgc, sArgv);
  CProcessServices& processes = CProcessServices::GetProcessServices();
  processes.AllowIdentityChange(true);
  processes.SetProcessDisplayName("Quorval Crawler (Main Index)");
  processes.AllowIdentityChange(false);
  // The real arguments and environment moved out of the way, intact.
  Append(out, std::string("argv ") + (argv0 == sArgv[0] ? "intact" : "damaged"));
  Append(out, std::string("env ") + (std::getenv(kChildVariable) ? "intact" : "damaged"));

  std::atomic<bool> stop{false};
  frame.SetTerminationHandler([&stop, out] {
    Append(out, std::string("term ") + (OnMainThread() ? "main" : "other"));
    stop = true;
  });
  CMutex mutex;
  CThread* slot = nullptr;
  {
    StMutexLocker lock(mutex);
    (new Worker(&slot, &mutex, out, &stop))->Start();
  }
  frame.RunUntilThreadEnds(&slot, mutex);
  Append(out, "end");
}

std::string WaitForLine(const std::string& path, const std::string& line, pid_t child) {
  CProcessServices& processes = CProcessServices::GetProcessServices();
  for (;;) {
    std::string text = testsupport::ReadWholeFile(path);
    if (text.find(line + "\n") != std::string::npos || !processes.IsRunning(child)) return text;
    CThread::Sleep(0.01);
  }
}

TEST(CWorkerMain, TermAndTasksReachTheMainThread) {
  testsupport::TempFolder folder;
  std::string out = folder.Join("child.txt");
  CProcessServices& processes = CProcessServices::GetProcessServices();
  pid_t child = processes.Launch(CFileSpec("/proc/self/exe"),
                                 {"--gtest_filter=CWorkerMainChild.Body"}, false,
                                 {std::string(kChildVariable) + "=" + out});
  ASSERT_GT(child, 0);
  std::string text = WaitForLine(out, "task main", child);
  ASSERT_NE(text.find("task main\n"), std::string::npos) << text;

  EXPECT_EQ(testsupport::ReadWholeFile("/proc/" + std::to_string(child) + "/comm"), "Quorval Crawler\n");
  EXPECT_EQ(CProcessServices::GetCommandLine(child), "Quorval Crawler (Main Index)");

  ASSERT_TRUE(processes.Terminate(child));
  int status = -1;
  ASSERT_TRUE(processes.WaitForExit(child, 30 * 1000000LL, &status));
  ASSERT_TRUE(WIFEXITED(status)) << "SIGTERM was not caught by the frame";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testsupport::ReadWholeFile(out),
            "argv intact\nenv intact\ntask main\nterm main\nworker done\nend\n");
}

}  // namespace
