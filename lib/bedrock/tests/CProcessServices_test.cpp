#include "bedrock/CProcessServices.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "bedrock/CDateTimeServices.h"
#include "bedrock/CThread.h"
#include "testsupport/TempFolder.h"

namespace {

CProcessServices& Processes() { return CProcessServices::GetProcessServices(); }

char StateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

TEST(CProcessServices, OwnFacts) {
  EXPECT_EQ(Processes().GetPID(), getpid());
  int64_t boot = Processes().GetBootTime();
  EXPECT_GT(boot, 0);
  EXPECT_LT(boot, CDateTimeServices::GetDateTimeServices().GetCurrentTime());
  int physical = 0, logical = 0;
  Processes().GetProcessorCounts(&physical, &logical);
  EXPECT_GE(physical, 1);
  EXPECT_GE(logical, physical);
  EXPECT_GT(Processes().GetPhysicalMemory(), 64LL << 20);
  EXPECT_FALSE(Processes().GetOSDescription().empty());
  EXPECT_FALSE(Processes().GetMachineModel().empty());
}

// A child that has exited is gone at the very next question, zombie or not.
TEST(CProcessServices, AnExitedChildIsNotRunning) {
  const std::vector<std::vector<std::string>> commands = {{"-c", "exit 0"}, {"-c", "exit 3"}};
  for (const auto& args : commands) {
    pid_t pid = Processes().Launch(CFileSpec("/bin/sh"), args, false);
    ASSERT_GT(pid, 0);
    // Wait, without reaping, until the kernel shows the child has ended.
    while (StateOf(pid) != 'Z' && StateOf(pid) != '?') CThread::SleepMicroseconds(1000);
    EXPECT_FALSE(Processes().IsRunning(pid));
    int status = -1;
    EXPECT_TRUE(Processes().WaitForExit(pid, 0, &status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), args[1] == "exit 3" ? 3 : 0);
    EXPECT_EQ(StateOf(pid), '?');  // reaped: no zombie left behind
  }
}

TEST(CProcessServices, TerminateEndsARunningChild) {
  pid_t pid = Processes().Launch(CFileSpec("/bin/sleep"), {"30"}, true);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(Processes().IsRunning(pid));
  EXPECT_EQ(getpgid(pid), pid);  // its own process group
  EXPECT_TRUE(Processes().Terminate(pid));
  int status = 0;
  ASSERT_TRUE(Processes().WaitForExit(pid, 10 * 1000000LL, &status));
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_FALSE(Processes().IsRunning(pid));
  EXPECT_FALSE(Processes().Terminate(pid));
}

TEST(CProcessServices, PassesArgumentsAndEnvironment) {
  testsupport::TempFolder folder;
  std::string out = folder.Join("out");
  pid_t pid = Processes().Launch(CFileSpec("/bin/sh"),
                                 {"-c", "printf '%s|%s|%s' \"$1\" \"$QV_ONE\" \"$HOME\" > \"$2\"",
                                  "sh", "first arg", out},
                                 false, {"QV_ONE=value one", "HOME=/elsewhere"});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Processes().WaitForExit(pid, 10 * 1000000LL));
  EXPECT_EQ(testsupport::ReadWholeFile(out), "first arg|value one|/elsewhere");
}

// A descriptor left open across exec by whoever made it (a library, a forgotten flag) does
// not reach the child: a child holding a socket of ours would keep our peers from seeing
// it close. The child also learns who launched it, from its launcher link (descriptor 3).
TEST(CProcessServices, ChildrenGetOnlyTheStandardStreamsAndTheirLauncher) {
  testsupport::TempFolder folder;
  std::string out = folder.Join("out");
  int leaked[2];
  ASSERT_EQ(0, pipe(leaked));  // without close-on-exec
  for (int& end : leaked) {    // above the child's launcher link
    const int moved = fcntl(end, F_DUPFD, 10);
    close(end);
    end = moved;
  }
  pid_t pid = Processes().Launch(
      CFileSpec("/bin/sh"),
      {"-c",
       "r=; for fd in 0 1 2 3 \"$1\" \"$2\"; do [ -e /proc/$$/fd/$fd ] && r=\"$r$fd \"; done;"
       " IFS= read -r link <&3; printf '%s%s' \"$r\" \"$link\" > \"$3\"",
       "sh", std::to_string(leaked[0]), std::to_string(leaked[1]), out},
      false);
  close(leaked[0]);
  close(leaked[1]);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Processes().WaitForExit(pid, 10 * 1000000LL));
  EXPECT_EQ(testsupport::ReadWholeFile(out), "0 1 2 3 QVLauncher " + std::to_string(getpid()));
}

TEST(CProcessServices, LaunchFailureGivesZero) {
  EXPECT_EQ(Processes().Launch(CFileSpec("/no/such/program"), {}, false), 0);
  EXPECT_FALSE(Processes().IsRunning(0));
}

}  // namespace
