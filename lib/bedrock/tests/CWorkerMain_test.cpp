// The frame is tested in a child process: the test program starts itself again with
// QV_WORKER_MAIN_CHILD set and only the child body selected, so that the child's main
// thread is the first and only thread when the frame is made, as in a real worker.
#include "bedrock/CWorkerMain.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bedrock/CDateTimeServices.h"
#include "bedrock/CMutex.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CSemaphore.h"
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

// --- The launcher's death ------------------------------------------------------------------
// A stand-in launcher starts an orphan-to-be (both are this program again), then either
// waits to be killed or leaves at once, before the orphan has even asked who launched it.
// The orphan's environment also names a process that has ended as its launcher (a variable
// older launchers set, stale here): only the real launcher's death counts.

const char* kStandInVariable = "QV_WORKER_MAIN_STANDIN";  // "<out file>|stay" or "|leave"
const char* kOrphanVariable = "QV_WORKER_MAIN_ORPHAN";    // the out file

TEST(CWorkerMainChild, StandIn) {
  const char* given = std::getenv(kStandInVariable);
  if (!given) GTEST_SKIP() << "runs only as the child of CWorkerMain.LauncherGone";
  const std::string spec = given;
  const std::string out = spec.substr(0, spec.find('|'));
  CProcessServices& processes = CProcessServices::GetProcessServices();
  const pid_t ended = processes.Launch(CFileSpec("/bin/true"), {}, false);
  processes.WaitForExit(ended, 10 * 1000000LL);
  pid_t orphan = processes.Launch(
      CFileSpec("/proc/self/exe"), {"--gtest_filter=CWorkerMainChild.Orphan"}, false,
      {std::string(kOrphanVariable) + "=" + out, "QUORVAL_LAUNCHER_PID=" + std::to_string(ended)});
  if (spec.ends_with("|leave")) {
    Append(out, "orphan " + std::to_string(orphan));
    _exit(0);
  }
  Append(out, "orphan " + std::to_string(orphan));
  CThread::Sleep(30);
}

TEST(CWorkerMainChild, Orphan) {
  if (!std::getenv(kOrphanVariable)) GTEST_SKIP() << "runs only as a child of the stand-in";
  const std::string out = std::getenv(kOrphanVariable);
  CWorkerMain frame;
  bool gone = false;
  frame.SetLauncherGoneHandler([&](pid_t launcher) {
    Append(out, "launcher gone " + std::to_string(launcher) +
                    (OnMainThread() ? " main" : " other"));
    gone = true;
  });
  Append(out, "running");
  const int64_t end = CDateTimeServices::GetDateTimeServices().GetMonotonicMicroTime() + 120000000;  // a ceiling only: a busy machine is slow
  frame.Run([&] {
    return gone || CDateTimeServices::GetDateTimeServices().GetMonotonicMicroTime() > end;
  });
  Append(out, "end");
}

class CWorkerMainLauncher : public ::testing::TestWithParam<const char*> {};

TEST_P(CWorkerMainLauncher, ItsDeathReachesTheHandlerOnTheMainThread) {
  testsupport::TempFolder folder;
  const std::string out = folder.Join("orphan.txt");
  CProcessServices& processes = CProcessServices::GetProcessServices();
  pid_t standIn = processes.Launch(CFileSpec("/proc/self/exe"),
                                   {"--gtest_filter=CWorkerMainChild.StandIn"}, false,
                                   {std::string(kStandInVariable) + "=" + out + "|" + GetParam()});
  ASSERT_GT(standIn, 0);
  auto waitFor = [&](const std::string& line) {
    const int64_t end =
        CDateTimeServices::GetDateTimeServices().GetMonotonicMicroTime() + 120000000;  // a ceiling only: a busy machine is slow
    while (testsupport::ReadWholeFile(out).find(line) == std::string::npos &&
           CDateTimeServices::GetDateTimeServices().GetMonotonicMicroTime() < end)
      CThread::Sleep(0.01);
    return testsupport::ReadWholeFile(out);
  };
  if (std::string(GetParam()) == "stay") {
    ASSERT_NE(waitFor("running\n").find("running\n"), std::string::npos);
    CThread::Sleep(0.3);  // several turns of the frame
    EXPECT_EQ(testsupport::ReadWholeFile(out).find("launcher gone"), std::string::npos)
        << "the launcher still runs";
    processes.Kill(standIn);
  }
  EXPECT_TRUE(processes.WaitForExit(standIn, 10 * 1000000LL));
  const std::string text = waitFor("end\n");
  EXPECT_NE(text.find("launcher gone " + std::to_string(standIn) + " main\nend\n"),
            std::string::npos)
      << text;
  const size_t at = text.find("orphan ");
  if (at != std::string::npos) kill(pid_t(std::atol(text.c_str() + at + 7)), SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Ways, CWorkerMainLauncher, ::testing::Values("stay", "leave"));

std::string WaitForLine(const std::string& path, const std::string& line, pid_t child) {
  CProcessServices& processes = CProcessServices::GetProcessServices();
  for (;;) {
    std::string text = testsupport::ReadWholeFile(path);
    if (text.find(line + "\n") != std::string::npos || !processes.IsRunning(child)) return text;
    CThread::Sleep(0.01);
  }
}

// --- A whole program through RunProgram --------------------------------------------------
// The worker makes the object a SIGTERM is for only once the parent has seen the SIGTERM
// taken (the "go" file): until then the program either keeps the SIGTERM ("keep") or ends
// the process as an unhandled SIGTERM does ("default").

const char* kProgramVariable = "QV_WORKER_MAIN_PROGRAM";  // "<out file>|keep" or "|default"

std::atomic<bool> sProgramObjectMade{false};
std::atomic<bool> sProgramStopped{false};
std::atomic<bool> sProgramFinished{false};

class ProgramWorker : public CThread {
public:
  ProgramWorker(CThread** slot, CMutex* mutex, CSemaphore* done, std::string out)
      : CThread(slot, mutex, done), mOut(std::move(out)) {}

protected:
  void Run() override {
    Append(mOut, std::string("worker ") + GetName());
    while (access((mOut + ".go").c_str(), F_OK) != 0) CThread::Sleep(0.01);
    sProgramObjectMade = true;
    while (!sProgramStopped.load()) CThread::Sleep(0.01);
    Append(mOut, "worker done");
    sProgramFinished = true;
    CWorkerMain::GetCurrent()->Wake();
  }

private:
  std::string mOut;
};

TEST(CWorkerMainChild, Program) {
  const char* given = std::getenv(kProgramVariable);
  if (!given) GTEST_SKIP() << "runs only as the child of CWorkerMainProgram";
  const std::string spec = given;
  const std::string out = spec.substr(0, spec.find('|'));
  const bool byDefault = spec.ends_with("|default");
  bool keptOnce = false;
  WorkerProgram program;
  program.threadName = "Program";
  program.makeWorker = [out](CThread** slot, CMutex* mutex, CSemaphore* done) {
    return new ProgramWorker(slot, mutex, done, out);
  };
  program.terminate = [&](CThread* worker) {
    if (!sProgramObjectMade.load()) {
      if (byDefault) CWorkerMain::TerminateByDefault();
      if (!keptOnce) Append(out, "term kept");
      keptOnce = true;
      return false;
    }
    Append(out, std::string("term ") + (OnMainThread() ? "main" : "other") +
                    (worker ? " worker alive" : " no worker"));
    sProgramStopped = true;
    return true;
  };
  program.finished = [] { return sProgramFinished.load(); };
  program.exitStatus = [] { return 7; };
  const int status = CWorkerMain::RunProgram(sArgc, sArgv, program);
  Append(out, "end");
  _exit(status);
}

class CWorkerMainProgram : public ::testing::TestWithParam<const char*> {};

// Kills a child that a failed assertion left running (a child already reaped is let be).
struct KillUnlessReaped {
  pid_t pid = 0;
  ~KillUnlessReaped() {
    if (pid > 0) kill(pid, SIGKILL);
  }
};

TEST_P(CWorkerMainProgram, ASigtermBeforeTheWorkerObjectIsKeptOrEndsTheProcess) {
  const bool byDefault = std::string(GetParam()) == "default";
  testsupport::TempFolder folder;
  const std::string out = folder.Join("program.txt");
  CProcessServices& processes = CProcessServices::GetProcessServices();
  pid_t child = processes.Launch(CFileSpec("/proc/self/exe"),
                                 {"--gtest_filter=CWorkerMainChild.Program"}, false,
                                 {std::string(kProgramVariable) + "=" + out + "|" + GetParam()});
  ASSERT_GT(child, 0);
  KillUnlessReaped guard{child};
  std::string text = WaitForLine(out, "worker Program", child);
  ASSERT_NE(text.find("worker Program\n"), std::string::npos) << text;
  ASSERT_TRUE(processes.Terminate(child));
  int status = -1;
  if (byDefault) {
    ASSERT_TRUE(processes.WaitForExit(child, 30 * 1000000LL, &status));
    guard.pid = 0;
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended by exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(testsupport::ReadWholeFile(out), "worker Program\n");
    return;
  }
  text = WaitForLine(out, "term kept", child);
  ASSERT_NE(text.find("term kept\n"), std::string::npos) << text;
  std::ofstream(out + ".go") << "go\n";
  ASSERT_TRUE(processes.WaitForExit(child, 30 * 1000000LL, &status));
  guard.pid = 0;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(testsupport::ReadWholeFile(out),
            "worker Program\nterm kept\nterm main worker alive\nworker done\nend\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, CWorkerMainProgram, ::testing::Values("keep", "default"));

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
