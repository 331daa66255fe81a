// The action pipe by priority, the exception log and the update schedule.
#include <gtest/gtest.h>
#include <mxml.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GroupDigits.h"
#include "main/Indexer.h"
#include "core/LauncherParams.h"
#include "core/SimpleSysCtl.h"
#include "tests/TestIndexerEnv.h"
#include "bedrock/CDateTimeServices.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/ErrorClasses.h"

using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

// The action owns the new element. Its name is what the observers below record and what the turn's
// label shows after the kind.
IndexerAction::Action MakeAction(IndexerAction::Kind kind, int32_t priority, const char* element) {
  IndexerAction::Action action;
  action.kind = kind;
  action.priority = priority;
  action.tree.reset(mxmlNewElement(MXML_NO_PARENT, element));
  return action;
}

// An Indexer that logs into a file of its own.
struct LoggedIndexer {
  // The order of these members matters: the environment must exist before the indexer that is
  // built with it, and destruction runs backwards, so the indexer goes before the log, and the log
  // before the folder that holds its file.
  TempFolder folder;
  CLogFile log;
  TestIndexerEnv env;
  Indexer indexer{"/opt/quorval/bin/QVFileIndexer", {}, env};
  LoggedIndexer() {
    log.OpenLogFile(CFileSpec(folder.Join("test.log")));
    indexer.SetLogForTest(&log);
  }
  // Runs before any member is destroyed, so the indexer has let go of the log by the time either
  // of them is torn down.
  ~LoggedIndexer() { indexer.SetLogForTest(nullptr); }
  // Reads the file while the log is still open, so the checks rely on each line having reached the
  // file when the logging call returns.
  std::string Log() const { return ReadWholeFile(folder.Join("test.log")); }
};

}  // namespace

// Three turns handle four actions: FileReference1 alone, then GetSettingsNow and Search together,
// then FileReference2. The second crawler result was queued before both of the others but has the
// lowest priority.
TEST(ActionOrderTest, AdminThenQueryRunBeforeTheNextCrawlerResult) {
  LoggedIndexer fixture;
  Indexer& indexer = fixture.indexer;
  std::vector<std::string> handled;
  // The observer is called for the injected actions too; without this guard each handled action
  // would queue two more.
  bool injected = false;
  indexer.Parts().loop.SetActionObserverForTest([&](const IndexerAction::Action& action) {
    handled.push_back(mxmlGetElement(action.tree.get()));
    if (!injected) {  // arrive while the first crawler result is being handled
      injected = true;
      indexer.PutAction(MakeAction(IndexerAction::Kind::kActionQuery, 1, "Search"));
      indexer.PutAction(MakeAction(IndexerAction::Kind::kActionAdminCommand, 0, "GetSettingsNow"));
    }
  });
  indexer.PutAction(MakeAction(IndexerAction::Kind::kActionCrawlerResult, 2, "FileReference1"));
  indexer.PutAction(MakeAction(IndexerAction::Kind::kActionCrawlerResult, 2, "FileReference2"));
  // Priority 7 is not one the pipe takes, so this action is dropped and shows up neither among the
  // handled actions nor in the labels.
  indexer.PutAction(MakeAction(IndexerAction::Kind::kActionAdminCommand, 7, "Dropped"));

  int64_t duration = 0;
  std::string label;
  std::vector<std::string> labels;
  // An admin command lets the turn go on, so the query behind it runs in the same turn.
  for (int turn = 0; turn < 3; ++turn) {
    // Both arguments are set by the call. When a turn handles several actions, the label is that
    // of the last one, which is why GetSettingsNow has no label of its own.
    indexer.HandleNextActionByPriority(duration, label);
    labels.push_back(label);
  }
  EXPECT_EQ(handled, (std::vector<std::string>{"FileReference1", "GetSettingsNow", "Search",
                                               "FileReference2"}));
  EXPECT_EQ(labels, (std::vector<std::string>{"kActionCrawlerResult FileReference1",
                                              "kActionQuery Search",
                                              "kActionCrawlerResult FileReference2"}));
  EXPECT_FALSE(indexer.QuitRequested());
}

// The commands of one message reach the pipe one by one while the first ones run: those
// that arrive meanwhile run in the same turn, before the crawl queue's next look, so that a
// burst of path updates is one crawl session. A turn takes arrivals in for 100 ms at most
// (a client that never pauses does not hold the crawl queue back).
TEST(ActionOrderTest, CommandsArrivingWhileOneRunsRunInTheSameTurnForALimitedTime) {
  struct Case {
    int64_t microsecondsPerCommand;
    size_t handledInFirstTurn;
  };
  // The time is checked between commands, not during one. At 30 ms each, 90 ms have passed after
  // three, so a fourth is still taken in. At 40 ms, 80 ms allow a third but 120 ms no fourth. A
  // single command of 150 ms uses up the turn by itself.
  for (const Case& c : {Case{0, 4}, Case{30000, 4}, Case{40000, 3}, Case{150000, 1}}) {
    LoggedIndexer fixture;
    Indexer& indexer = fixture.indexer;
    int64_t clock = 1'000'000;
    // Time moves only when the observer adds to it, so the counts do not depend on how fast the
    // machine runs.
    fixture.env.SetMonotonicMicroseconds([&] { return clock; });
    std::vector<std::string> handled;
    indexer.Parts().loop.SetActionObserverForTest([&](const IndexerAction::Action& action) {
      handled.push_back(mxmlGetElement(action.tree.get()));
      clock += c.microsecondsPerCommand;
      // The size already includes the command being handled, so exactly three more are queued,
      // four with the first.
      if (handled.size() < 4)  // the next command of the message comes while this one runs
        indexer.PutAction(MakeAction(IndexerAction::Kind::kActionAdminCommand, 0, "UpdatePath"));
    });
    indexer.PutAction(MakeAction(IndexerAction::Kind::kActionAdminCommand, 0, "UpdatePath"));
    int64_t duration = 0;
    std::string label;
    indexer.HandleNextActionByPriority(duration, label);
    EXPECT_EQ(handled, std::vector<std::string>(c.handledInFirstTurn, "UpdatePath"))
        << c.microsecondsPerCommand;
    EXPECT_EQ(label, "kActionAdminCommand UpdatePath");
    // Every turn handles at least one command, so four turns are enough. The size check is needed
    // as well: a turn with an empty pipe would wait for an action that never comes.
    for (int turn = 0; turn < 4 && handled.size() < 4; ++turn)
      indexer.HandleNextActionByPriority(duration, label);
    EXPECT_EQ(handled.size(), 4u);  // the rest in the next turns
  }
}

// The command only sets a flag and does not end anything itself, which lets the test read the
// label and the flag afterwards.
TEST(ActionOrderTest, QuitSetsTheQuitFlag) {
  LoggedIndexer fixture;
  fixture.indexer.PutAction(MakeAction(IndexerAction::Kind::kActionAdminCommand, 0, "Quit"));
  int64_t duration = 0;
  std::string label;
  fixture.indexer.HandleNextActionByPriority(duration, label);
  EXPECT_EQ(label, "kActionAdminCommand Quit");
  EXPECT_TRUE(fixture.indexer.QuitRequested());
}

TEST(ActionOrderTest, ExceptionActionsGoOnToTheNextAction) {
  LoggedIndexer fixture;
  IndexerAction::Action caught;
  caught.kind = IndexerAction::Kind::kExceptionCaught;
  // The arguments are class, what, when, err and name, and they come out in that order in the
  // logged line; the class is written as its four-character code, "CRRe".
  caught.exception.reset(new HierarchicalException(ThreadReportErrors::kCrawlerResultReceiver, 100, 1, 0, "receiver"));
  // The action owns the exception, so it has to be moved into the pipe.
  fixture.indexer.PutAction(std::move(caught));
  fixture.indexer.PutAction(MakeAction(IndexerAction::Kind::kActionAdminCommand, 0, "Quit"));
  int64_t duration = 0;
  std::string label;
  fixture.indexer.HandleNextActionByPriority(duration, label);  // both, in one call
  EXPECT_TRUE(fixture.indexer.QuitRequested());
  // The header names the place of the catch. Here that is the action's kind; exceptions logged
  // through LogExceptionPipe carry that name instead.
  EXPECT_NE(fixture.Log().find("### HIERARCHICAL EXCEPTION CAUGHT IndexerAction::Kind::kExceptionCaught "
                               "###\n    class=CRRe, what=100, when=1, err=0, name=receiver\n"),
            std::string::npos);
}

TEST(ExceptionPipeTest, TwentyOneInOneSecondLogTwentyAndStop) {
  LoggedIndexer fixture;
  // With the clock standing still, all the exceptions fall into the same second however long the
  // test takes.
  fixture.env.SetNow(int64_t(1'700'000'000));
  // The index goes in as the err value, so the log shows exactly which ones were written: 0 to 19
  // are, while 20, the twenty-first, brings the abort line and the quit flag instead.
  for (int i = 0; i < 21; ++i) {
    fixture.indexer.PutException(new HierarchicalException(ExtractorThreadErrors::kClass, 2, 2, i, "helper"));
  }
  fixture.indexer.LogExceptionPipe();
  const std::string log = fixture.Log();
  size_t headers = 0;
  // Counts the headers by searching on from one character past the last hit, until nothing more is
  // found.
  for (size_t at = log.find("### HIERARCHICAL EXCEPTION CAUGHT LogExceptionPipe ###\n");
       at != std::string::npos;
       at = log.find("### HIERARCHICAL EXCEPTION CAUGHT LogExceptionPipe ###\n", at + 1)) {
    ++headers;
  }
  EXPECT_EQ(headers, 20u);
  EXPECT_NE(log.find("    class=ExtT, what=2, when=2, err=19, name=helper\n"), std::string::npos);
  EXPECT_EQ(log.find("err=20,"), std::string::npos);
  EXPECT_NE(log.find("### Too many exceptions, aborting process ###\n"), std::string::npos);
  EXPECT_TRUE(fixture.indexer.QuitRequested());
}

// The other side of the limit: twenty in one second are still allowed, and only one more stops the
// process. An exception that is not hierarchical is logged under the "UNKNOWN" header.
TEST(ExceptionPipeTest, TwentyInOneSecondDoNotStop) {
  LoggedIndexer fixture;
  fixture.env.SetNow(int64_t(1'700'000'000));
  for (int i = 0; i < 20; ++i) fixture.indexer.PutException(new std::runtime_error("x"));
  fixture.indexer.LogExceptionPipe();
  EXPECT_FALSE(fixture.indexer.QuitRequested());
  EXPECT_NE(fixture.Log().find("### UNKNOWN EXCEPTION CAUGHT LogExceptionPipe ###\n"),
            std::string::npos);
}

// The rows share one fixture and their order matters, because "kept" is the status stored after
// each message: the unknown 9 leaves the 2 of the row before it.
TEST(ArchiveMessageTest, StatusesAreLoggedAndKept) {
  struct Case {
    int32_t status;
    const char* line;
    int32_t kept;
  } cases[] = {
      {1, "kArchiveUploaderMessage uploading a.qvarchive : 250 of 1000 (25 %)\n", 1},
      {3, "kArchiveUploaderMessage failed a.qvarchive : 2 (libcurl error 7 : refused)\n", 3},
      {2, "kArchiveUploaderMessage success a.qvarchive\n", 2},
      {9, nullptr, 2},  // an unknown status changes nothing
  };
  LoggedIndexer fixture;
  for (const auto& c : cases) {
    IndexerAction::Action message;
    message.kind = IndexerAction::Kind::kArchiveUploaderMessage;
    message.name = "a.qvarchive";
    message.status = c.status;
    // Every message carries all the details, whatever its status. Each line picks its own:
    // progress shows the bytes (250 of 1000 is 25 %), failure shows the error values, and success
    // just the name.
    message.errorKind = 2;
    message.libcurlError = 7;
    message.errorDescription = "refused";
    message.bytesDone = 250;
    message.bytesTotal = 1000;
    fixture.indexer.PutAction(std::move(message));
    int64_t duration = 0;
    std::string label;
    fixture.indexer.HandleNextActionByPriority(duration, label);
    // This kind of action has no tree, so the label is the kind alone, with no element name behind
    // it.
    EXPECT_EQ(label, "kArchiveUploaderMessage");
    // A row without a line has no text to look for; only its label and the kept status are
    // checked.
    if (c.line) {
      EXPECT_NE(fixture.Log().find(c.line), std::string::npos) << c.line;
    }
    EXPECT_EQ(fixture.indexer.Parts().settingsStore.ArchiveUpload().Status, c.kept);
  }
}

// ---- schedule ----

namespace {

// The result is in seconds, which is why the table can add 1800 for thirty minutes.
int64_t UTC(int year, int month, int day, int hour, int minute, int second = 0) {
  CDateTimeServices::Fields f;
  f.year = year;
  f.month = month;
  f.day = day;
  f.hour = hour;
  f.minute = minute;
  f.second = second;
  return CDateTimeServices::GetDateTimeServices().MakeUTC(f);
}

struct ScheduleCase {
  const char* name;
  bool enabled;
  // From 0 (Sunday) to 6 this is a weekday, and -1 means daily. A value such as -30 means that
  // many minutes after the last stop, and then the hour and minute play no part.
  int day;
  int hour;
  int minute;
  int64_t now;
  // A start later than the stop means an update is still running, so the interval kind gives no
  // next time. With a start at 11:00 and a stop at 11:10, the next time is 11:40 even if it is
  // already 12:00: a time in the past is returned as it is.
  int64_t lastStart;
  int64_t lastStop;
  // 0 means that no update is scheduled.
  int64_t expected;
  // The POSIX form counts the other way round: "QVT-2" is two hours ahead of UTC. Sunday 23:30 UTC
  // is then Monday 01:30, so a weekly update on Monday at 01:00 has just been missed, and the next
  // one is Sunday 23:00 UTC a week later.
  const char* zone = nullptr;  // the user's time zone (POSIX form); UTC when none
};

// The process's time zone for one case, put back after it.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char* zone) {
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    if (const char* old = getenv("TZ")) mOld = old;
    setenv("TZ", zone ? zone : "UTC0", 1);
    // The C library keeps the zone it has read; tzset makes it look at the changed variable.
    tzset();
  }
  ~ScopedTimeZone() {
    if (mOld) setenv("TZ", mOld->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  // Empty when TZ was not set at all, which differs from a TZ set to an empty text: the first is
  // unset again, the second put back.
  std::optional<std::string> mOld;
};

// 2026-12-20 is a Sunday (day 0); 2026-12-26 a Saturday (day 6).
const ScheduleCase kScheduleCases[] = {
    {"Off", false, -1, 3, 0, UTC(2026, 12, 21, 2, 59), 0, 0, 0},
    {"DailyAtTheHourGivesTomorrow", true, -1, 3, 0, UTC(2026, 12, 21, 3, 0, 0), 0, 0,
     UTC(2026, 12, 22, 3, 0)},
    {"DailyBeforeTheHourGivesToday", true, -1, 3, 0, UTC(2026, 12, 21, 2, 59), 0, 0,
     UTC(2026, 12, 21, 3, 0)},
    {"DailyAcrossTheYearEnd", true, -1, 3, 0, UTC(2026, 12, 31, 23, 0), 0, 0,
     UTC(2027, 1, 1, 3, 0)},
    {"WeeklySundayFromSaturdayAfterTheHour", true, 0, 3, 0, UTC(2026, 12, 26, 4, 0), 0, 0,
     UTC(2026, 12, 27, 3, 0)},
    {"WeeklyWednesdayFromMonday", true, 3, 10, 30, UTC(2026, 12, 21, 12, 0), 0, 0,
     UTC(2026, 12, 23, 10, 30)},
    {"WeeklySameDayBeforeTheHour", true, 1, 13, 0, UTC(2026, 12, 21, 12, 0), 0, 0,
     UTC(2026, 12, 21, 13, 0)},
    {"WeeklySameDayAfterTheHourGivesNextWeek", true, 1, 11, 0, UTC(2026, 12, 21, 12, 0), 0, 0,
     UTC(2026, 12, 28, 11, 0)},
    {"EveryThirtyMinutesAfterTheLastStop", true, -30, 3, 0, UTC(2026, 12, 21, 12, 0),
     UTC(2026, 12, 21, 11, 0), UTC(2026, 12, 21, 11, 10), UTC(2026, 12, 21, 11, 10) + 1800},
    {"EveryThirtyMinutesNoneWhileAnUpdateRuns", true, -30, 3, 0, UTC(2026, 12, 21, 12, 0),
     UTC(2026, 12, 21, 11, 20), UTC(2026, 12, 21, 11, 10), 0},
    // Two hours east of UTC: the hour and the weekday are the user's.
    {"DailyIsOnTheUsersClock", true, -1, 3, 0, UTC(2026, 12, 21, 0, 30), 0, 0,
     UTC(2026, 12, 21, 1, 0), "QVT-2"},
    {"WeeklyDayIsTheUsersDay", true, 1, 1, 0, UTC(2026, 12, 20, 23, 30), 0, 0,
     UTC(2026, 12, 27, 23, 0), "QVT-2"},
};

class ScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

}  // namespace

TEST_P(ScheduleTest, NextUpdateTime) {
  const ScheduleCase& c = GetParam();
  // Declared first, so the zone is in place before the indexer is built and is put back only after
  // the indexer is gone.
  const ScopedTimeZone zone(c.zone);
  TestIndexerEnv env;
  Indexer indexer("/opt/quorval/bin/QVFileIndexer", {}, env);
  Indexer::IndexSettings& settings = indexer.Settings();
  settings.UpdateEnabled = c.enabled;
  settings.UpdateDay = c.day;
  settings.UpdateHour = c.hour;
  settings.UpdateMinute = c.minute;
  indexer.Parts().crawl.LastUpdateStartDate = c.lastStart;
  indexer.Parts().crawl.LastUpdateStopDate = c.lastStop;
  // This is the "now" of the calculation. A time equal to it counts as passed: at 03:00:00 sharp,
  // a daily 03:00 update is due tomorrow.
  env.SetNow(c.now);
  indexer.CalculateNextUpdateTime();
  EXPECT_EQ(indexer.NextUpdateTime(), c.expected);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(Kinds, ScheduleTest, ::testing::ValuesIn(kScheduleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- small helpers of the core ----

TEST(GroupDigitsTest, Table) {
  const std::pair<long long, const char*> cases[] = {
      {0, "0"},           {999, "999"},
      {1000, "1,000"},    {1234567, "1,234,567"},
      {-1000, "-1,000"},  {-1234, "-1,234"},
      {1000000, "1,000,000"},
      {-999, "-999"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
      {INT64_MAX, "9,223,372,036,854,775,807"},
  };
  for (const auto& [number, text] : cases) {
    // Just enough for the longest number, INT64_MIN: 19 digits, 6 commas, the sign and the closing
    // zero make 27. That value also has no positive counterpart in 64 bits, so it cannot simply be
    // negated.
    char buffer[27];
    EXPECT_STREQ(groupDigits(number, buffer), text) << number;
  }
}

// A value is answered only when the size asked for is exactly its own: hw.memsize has 8 bytes, so
// asking for 4 fails instead of giving half of it. An unknown name fails too.
TEST(SimpleSysCtlTest, SizesMustMatch) {
  struct Case {
    const char* name;
    size_t size;
    bool answered;
  } cases[] = {
      {"hw.logicalcpu_max", 4, true}, {"hw.logicalcpu_max", 8, false},
      {"hw.physicalcpu_max", 4, true}, {"hw.memsize", 8, true},
      {"hw.memsize", 4, false},        {"vm.swapusage", 32, true},
      {"kern.no.such.name", 4, false},
  };
  for (const auto& c : cases) {
    // Must hold the largest size in the table, the 32 bytes of vm.swapusage.
    unsigned char buffer[32] = {};
    EXPECT_EQ(SimpleSysCtl(c.name, buffer, c.size), c.answered) << c.name << " " << c.size;
  }
  int32_t logical = 0;
  ASSERT_TRUE(SimpleSysCtl("hw.logicalcpu_max", &logical, sizeof logical));
  EXPECT_GE(logical, 1);
  std::string text;
  EXPECT_FALSE(SimpleSysCtlText("kern.no.such.name", text));
}

TEST(ProcessNameTest, Table) {
  // The name is the last path component without ".qvindex", and a slash at the end is ignored. A
  // component that is nothing but ".qvindex" stays whole, as cutting it would leave an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/.local/share/Quorval/Main Index.qvindex", "Quorval Indexer (Main Index)"},
      {"/x/A.qvindex", "Quorval Indexer (A)"},
      {"/x/.qvindex", "Quorval Indexer (.qvindex)"},
      {"/x/Plain Folder", "Quorval Indexer (Plain Folder)"},
      {"/x/B.qvindex/", "Quorval Indexer (B)"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(LauncherParams::ProcessDisplayName(path), name);
}

TEST(ProgramPathTest, MadeAbsoluteAndCutAtTheBundle) {
  const std::string cwd = CFileSpec::GetContainerPath(CBasicFileSpec::kHomeFolder);
  // Relative program paths are resolved against the current folder, so the test moves to a known
  // one and builds the expected paths from it. It must succeed before the cases mean anything.
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  const std::pair<const char*, std::string> cases[] = {
      {"QVFileIndexer.app/Contents/MacOS/QVFileIndexer", cwd + "/QVFileIndexer.app"},
      {"bin/QVFileIndexer", cwd + "/bin/QVFileIndexer"},
      {"/opt/q/QVFileIndexer", "/opt/q/QVFileIndexer"},
  };
  for (const auto& [given, stored] : cases) {
    Indexer indexer(given, {});
    // A program inside a bundle is stored as the path of the bundle: everything after ".app" is
    // cut off. A path that is already absolute stays as given.
    EXPECT_EQ(indexer.Parts().launch.ProgramPath, stored);
  }
}

namespace {

// An indexer whose clock advances by what each handled action is said to cost: a search 9 ms,
// a crawler result 1 ms. Records the order in which the actions ran.
struct TimedLoop {
  LoggedIndexer fixture;
  int64_t micros = 1'000'000;
  std::vector<std::string> handled;
  TimedLoop() {
    // Both callbacks hold the address of this object, so it must stay where it was built and not
    // be copied or moved.
    fixture.env.SetMonotonicMicroseconds([this] { return micros; });
    fixture.indexer.Parts().loop.SetActionObserverForTest([this](const IndexerAction::Action& a) {
      const std::string name = mxmlGetElement(a.tree.get());
      handled.push_back(name);
      micros += name.rfind("Search", 0) == 0 ? 9000 : 1000;
    });
  }
  void Put(const char* prefix, int count) {
    // The prefix decides the kind and the priority, 1 for a search and 2 for a crawler result. The
    // number added to the name lets the tests check the order later.
    const bool query = std::string(prefix) == "Search";
    for (int i = 0; i < count; ++i) {
      fixture.indexer.PutAction(MakeAction(query ? IndexerAction::Kind::kActionQuery
                                                 : IndexerAction::Kind::kActionCrawlerResult,
                                           query ? 1 : 2, (prefix + std::to_string(i)).c_str()));
    }
    mPut += count;
  }
  // Each turn of the loop handles one of these actions (none lets the turn go on); a turn
  // with nothing left would wait for the next action.
  void RunAll() {
    int64_t duration = 0;
    std::string label;
    // Counts down to zero, so Put and RunAll can be called again on the same loop, and no turn is
    // started with an empty pipe.
    for (; mPut > 0; --mPut) fixture.indexer.HandleNextActionByPriority(duration, label);
  }
  // Searches handled before the last crawler result.
  int SearchesBeforeLastResult() const {
    // Stays 0 when no crawler result was handled, and the count of searches is then 0.
    size_t last = 0;
    for (size_t i = 0; i < handled.size(); ++i)
      if (handled[i].rfind("FileReference", 0) == 0) last = i;
    int n = 0;
    for (size_t i = 0; i < last; ++i) n += handled[i].rfind("Search", 0) == 0;
    return n;
  }

private:
  int mPut = 0;
};

}  // namespace

TEST(QueryTimeShareTest, SearchesTakeAThirdOfTheThreadWhileIndexingWaitsAndKeepTheirOrder) {
  struct Case {
    const char* what;
    int searches, results;
    int minBefore, maxBefore;  // searches that run before the last result
  };
  // While both wait, searches get 1 ms of every 3: 400 results (400 ms) leave room for about
  // 200 ms of searching, 22 searches; more searches than that wait for the results' end.
  const Case cases[] = {
      {"more searches than their share", 60, 400, 21, 24},
      {"fewer searches than their share", 10, 400, 10, 10},
  };
  // At 9 ms each, 22 searches take 198 ms, so the limits of 21 and 24 leave room for a search not
  // fitting evenly into the share. Ten searches need only 90 ms, so all of them run before the
  // last result.
  for (const Case& c : cases) {
    TimedLoop loop;
    loop.Put("Search", c.searches);
    loop.Put("FileReference", c.results);
    loop.RunAll();
    ASSERT_EQ(loop.handled.size(), size_t(c.searches + c.results)) << c.what;
    const int before = loop.SearchesBeforeLastResult();
    EXPECT_GE(before, c.minBefore) << c.what;
    EXPECT_LE(before, c.maxBefore) << c.what;
    std::vector<std::string> searches;
    for (const std::string& name : loop.handled)
      if (name.rfind("Search", 0) == 0) searches.push_back(name);
    // The time share may delay searches but not reorder them: Search0, Search1 and so on must come
    // out as they were put in.
    for (int i = 0; i < c.searches; ++i)
      EXPECT_EQ(searches[size_t(i)], "Search" + std::to_string(i)) << c.what;
  }
}

TEST(QueryTimeShareTest, SearchesAfterIndexingAloneAreAnsweredFirstUpToTheirCredit) {
  TimedLoop loop;
  loop.Put("FileReference", 300);  // 300 ms of indexing with no client waiting
  loop.RunAll();
  // Only the second round is to be counted. The credit earned in the first is kept in the indexer,
  // not in this list.
  loop.handled.clear();
  // The results are queued ahead of the searches, so searches that run first do so because of
  // their credit and not because they arrived earlier.
  loop.Put("FileReference", 200);
  loop.Put("Search", 20);
  loop.RunAll();
  // A credit of 100 ms: searches of 9 ms go before the waiting results until it is spent (the
  // twelfth spends it), then the share.
  size_t firstResult = 0;
  // Eleven searches take 99 ms, which leaves 1 ms of the credit, enough to start a twelfth. After
  // 108 ms it is spent and a crawler result gets its turn.
  while (firstResult < loop.handled.size() && loop.handled[firstResult].rfind("Search", 0) == 0)
    ++firstResult;
  EXPECT_EQ(firstResult, 12u);
}
