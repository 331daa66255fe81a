// The archive script runner: a script with a run bit gets its arguments and the password in
// its environment and its output in the log block; standard error or a non-zero exit make a
// failure; a script that cannot be run gives status 3 and a log line; AbortAll ends a
// script under way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "core/IndexArchiver.h"
#include "core/ScriptRunner.h"
#include "testsupport/TempFolder.h"

using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

using StatusList = std::vector<std::pair<int32_t, int32_t>>;

class ScriptRun : public ::testing::Test {
protected:
  std::string Script(const std::string& name, const std::string& body, mode_t mode = 0700) {
    const std::string path = mFolder.WriteFile(name, body);
    chmod(path.c_str(), mode);
    return path;
  }
  void Run(const std::string& script, std::vector<std::string> arguments = {"one", "two words"}) {
    ScriptRunner::Request r;
    r.scriptPath = script;
    r.arguments = std::move(arguments);
    r.password = "pass word";
    r.logPath = mFolder.Join(ScriptRunner::kLogName);
    r.actionPipe = &mActions;
    ScriptRunner::RunScript(r);
  }
  // The statuses the run sent, up to its last (2 or 3).
  std::vector<std::pair<int32_t, int32_t>> Statuses(double seconds = 20) {
    std::vector<std::pair<int32_t, int32_t>> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      IndexerAction::Action a;
      if (!mActions.TimedGet(&a, 50000)) continue;
      EXPECT_EQ(a.kind, IndexerAction::Kind::kArchiveUploaderMessage);
      seen.emplace_back(a.status, a.errorKind);
      if (a.status != 1) break;
    }
    return seen;
  }
  std::string Log() const { return ReadWholeFile(mFolder.Join(ScriptRunner::kLogName)); }

  TempFolder mFolder;
  CPipe<IndexerAction::Action> mActions{-1};
};

const std::string kOpen = std::string(71, '>') + "\n";
const std::string kClose = std::string(71, '<') + "\n";
const std::string kTime = "[^\n]+\n";


TEST_F(ScriptRun, ArgumentsEnvironmentAndTheLogBlock) {
  const std::string script = Script("upload.sh",
                                    "#!/bin/sh\n"
                                    "for a in \"$@\"; do echo \"arg:$a\"; done\n"
                                    "printf 'dos line\\r\\n'\n"
                                    "echo \"password:$QUORVAL_ARCHIVE_PASSWORD\"\n");
  Run(script);
  EXPECT_EQ(Statuses(), (StatusList{{1, 0}, {2, 0}}));
  const std::regex block(kOpen + kTime + "arg:one\narg:two words\ndos line\npassword:pass word\n" + kTime + kClose);
  EXPECT_TRUE(std::regex_match(Log(), block)) << Log();
  // Every run appends a block of its own; the log is private.
  Run(script);
  EXPECT_EQ(Statuses().back(), std::make_pair(2, 0));
  struct stat info {};
  ASSERT_EQ(stat(mFolder.Join(ScriptRunner::kLogName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  size_t blocks = 0;
  for (size_t at = Log().find(kOpen); at != std::string::npos; at = Log().find(kOpen, at + 1)) ++blocks;
  EXPECT_EQ(blocks, 2u);
}

struct OutcomeCase {
  const char* name;
  const char* body;
  mode_t mode;
  int32_t status, errorKind;
  const char* logPart;  // must appear in the log
};

class ScriptOutcome : public ScriptRun, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ScriptOutcome, StatusAndLog) {
  const OutcomeCase& c = GetParam();
  Run(Script(std::string(c.name) + ".sh", c.body, c.mode));
  EXPECT_EQ(Statuses().back(), std::make_pair(c.status, c.errorKind));
  EXPECT_NE(Log().find(c.logPart), std::string::npos) << Log();
  EXPECT_EQ(Log().rfind(kClose), Log().size() - kClose.size()) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptOutcome,
    ::testing::Values(
        OutcomeCase{"silent", "#!/bin/sh\nexit 0\n", 0700, 2, 0, ">>>>"},
        OutcomeCase{"warns", "#!/bin/sh\necho done\necho warning >&2\n", 0700, 3, 3, "done\n### warning\n"},
        OutcomeCase{"osascript", "#!/bin/sh\necho 'osascript[12] noise' >&2\n", 0700, 2, 0, ">>>>"},
        OutcomeCase{"fails", "#!/bin/sh\necho tried\nexit 4\n", 0700, 3, 3, "tried\n"},
        OutcomeCase{"norunbit", "#!/bin/sh\necho never\n", 0600, 3, 3, "not a file with a run bit"},
        OutcomeCase{"nointerpreter", "#!/no/such/interpreter\necho never\n", 0700, 3, 3,
                    "cannot run it: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptRun, AMissingScriptIsReported) {
  Run(mFolder.Join("missing.sh"));
  EXPECT_EQ(Statuses(), (StatusList{{1, 0}, {3, 3}}));
  EXPECT_NE(Log().find("### " + mFolder.Join("missing.sh") + ": no such script\n"), std::string::npos);
}

TEST_F(ScriptRun, AbortAllEndsAScriptUnderWay) {
  const std::string marker = mFolder.Join("started");
  Run(Script("slow.sh", "#!/bin/sh\ntouch '" + marker + "'\nsleep 30\necho finished\n"));
  for (int i = 0; i < 6000 && !std::filesystem::exists(marker); ++i)  // a ceiling of 60 s
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(marker));
  const auto asked = std::chrono::steady_clock::now();
  ScriptRunner::AbortAll();
  const StatusList seen = Statuses(5);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  std::printf("[ figures  ] script ended %.3f s after AbortAll\n", seconds);
  // Ended, not waited out: well before the script's own 30 s (however busy the machine).
  EXPECT_LT(seconds, 15.0);
  EXPECT_EQ(seen.back(), std::make_pair(3, 3));
  EXPECT_EQ(Log().find("finished"), std::string::npos);
  for (int i = 0; i < 6000 && ScriptRunner::RunningCount() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ScriptRunner::RunningCount(), 0);
}

TEST(ScriptArguments, EightInOrderWithThePasswordLeftOut) {
  IndexArchiver::Settings s;
  s.server = "backup.example";
  s.user = "me";
  s.password = "hidden";
  s.uploadPath = "backups";
  s.port = 0;
  EXPECT_EQ(IndexArchiver::ScriptArguments(s, "/a/", "Main Index.qvarchive"),
            (std::vector<std::string>{"/a/", "Main Index.qvarchive", "QVCatalog.txt", "backup.example",
                                      "me", "", "", "/backups/"}));
  s.port = 2121;
  EXPECT_EQ(IndexArchiver::ScriptArguments(s, "/a/", "x.qvarchive")[6], "2121");
}

}  // namespace
