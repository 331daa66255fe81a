// Launching one extractor helper: the greeting and version checks, a helper that dies or
// never says its port. An unstarted ExtractorThread is driven from the test thread against
// QVFakeExtractor.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/ExtractorSupport.h"
#include "pipeline/ExtractorThread.h"
#include "bedrock/CUTFConverter.h"

using namespace extractortest;

namespace {

// Reads the wall clock, not a steady one, because the result is compared with the time that the
// helper, another process, writes after "died " in its record.
long long NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// An ExtractorThread of the fixture's indexer that is never started (the test owns it).
struct LaunchFixture : ExtractorFixture {
  std::unique_ptr<ExtractorThread> thread;
  // The base constructor runs first, so the indexer, its pipe and the package already exist when
  // the thread object is made from them. The fixture passes no count and so keeps the default of
  // one extractor. No operating system thread is started: the tests call LaunchExtractor
  // themselves and look at the outcome once it returns.
  explicit LaunchFixture(const std::string& conf) : ExtractorFixture(kFakeExtractor, conf) {
    thread = std::make_unique<ExtractorThread>(nullptr, nullptr, *indexer,
                                               indexer->Parts().extractors.Pipe(),
                                               CUTFConverter::ToUTF16(kFakeExtractor), package,
                                               1, false);
  }
  // Ends the helper while the base fixture is still whole: this body runs before the thread member
  // and the base part with its indexer and log are destroyed. It also runs after a refused launch,
  // when no connection exists.
  ~LaunchFixture() { thread->ShutDownHelper(); }
};

struct HandshakeCase {
  const char* name;
  const char* answer;
  const char* version;
  bool accepted;
  int32_t major, minor;
  const char* refusal;  // the logged level of a refusal
};

class ExtractorHandshake : public ::testing::TestWithParam<HandshakeCase> {};

// Runs one launch per table row. The two conf lines set the greeting and the version with which
// the fake answers, and the row says whether the launch must keep the helper or end it.
TEST_P(ExtractorHandshake, AnswerAndVersionDecide) {
  const HandshakeCase& c = GetParam();
  LaunchFixture f(std::string("answer=") + c.answer + "\nversion=" + c.version + "\n");
  f.thread->LaunchExtractor();
  const std::vector<pid_t> pids = f.FakePids();
  // Exactly one recorded start also shows that a refusal does not make LaunchExtractor try a
  // second helper. The assertion has to stop the test here, since pids[0] is used below.
  ASSERT_EQ(pids.size(), 1u) << f.Record();
  const std::string log = f.Log();
  if (c.accepted) {
    EXPECT_TRUE(f.thread->HasConnection()) << log;
    EXPECT_EQ(f.thread->MajorVersion(), c.major);
    EXPECT_EQ(f.thread->MinorVersion(), c.minor);
    // The thread's process ID must be the one the fake recorded for itself.
    EXPECT_EQ(f.thread->ProcessID(), pids[0]);
    EXPECT_TRUE(Running(pids[0]));
    EXPECT_EQ(log.find("### HIERARCHICAL EXCEPTION"), std::string::npos) << log;
  } else {
    EXPECT_FALSE(f.thread->HasConnection());
    EXPECT_EQ(f.thread->ProcessID(), 0);
    EXPECT_FALSE(Running(pids[0]));  // the refused helper was ended
    EXPECT_NE(log.find("### HIERARCHICAL EXCEPTION CAUGHT "
                       "ExtractorThread::LaunchAndConnectToExtractor ###\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
  }
}

// The greeting is compared as a whole, so one trailing blank refuses it with what=2. A version is
// refused with what=3 when its major number is 2, while 1, 0 and even -1 pass. A version without a
// dot has the minor number 0: "1" gives 1 and 0, whereas "1.3" gives 1 and 3. Accepted rows leave
// the refusal empty because only the other branch reads it.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtractorHandshake,
    ::testing::Values(
        HandshakeCase{"TrailingBlank", "Welcome to Quorval FileExtractor ", "1.0", false, 0, 0,
                      "class=ExtT, what=2, when=2"},
        HandshakeCase{"OtherAnswer", "Welcome to Quorval FileCrawler", "1.0", false, 0, 0,
                      "class=ExtT, what=2, when=2"},
        HandshakeCase{"Major2", "Welcome to Quorval FileExtractor", "2.0", false, 0, 0,
                      "class=ExtT, what=3, when=2"},
        HandshakeCase{"OneThree", "Welcome to Quorval FileExtractor", "1.3", true, 1, 3, ""},
        HandshakeCase{"One", "Welcome to Quorval FileExtractor", "1", true, 1, 0, ""},
        HandshakeCase{"ZeroFive", "Welcome to Quorval FileExtractor", "0.5", true, 0, 5, ""},
        HandshakeCase{"MinusOne", "Welcome to Quorval FileExtractor", "-1", true, -1, 0, ""}),
    [](const ::testing::TestParamInfo<HandshakeCase>& info) { return std::string(info.param.name); });

TEST(ExtractorLaunchTest, AHelperThatDiesBeforeItsPortIsNoticedAtOnce) {
  LaunchFixture f("start=die\n");
  f.thread->LaunchExtractor();
  // Taken right after the launch returns, so that reading the record and the log does not count
  // towards the measured delay.
  const long long returned = NowMicroseconds();
  EXPECT_FALSE(f.thread->HasConnection());
  EXPECT_EQ(f.thread->ProcessID(), 0);
  const std::string record = f.Record();
  const size_t died = record.find("died ");
  // This must stop the test when nothing is found, because the next check reads the number at died
  // + 5, just behind the five characters of "died ".
  ASSERT_NE(died, std::string::npos) << record;
  // Polled every 0.1 s: noticed within a few polls of the death.
  EXPECT_LT(returned - std::atoll(record.c_str() + died + 5), 600000);
  const std::string log = f.Log();
  EXPECT_NE(log.find("waiting for data in result file "), std::string::npos) << log;
  EXPECT_NE(log.find("extractor 1 has exited immediately!\n"), std::string::npos) << log;
  EXPECT_NE(log.find("### HIERARCHICAL EXCEPTION CAUGHT "
                     "ExtractorThread::LaunchAndConnectToExtractor ###\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("class=ExtT, what=1, when=2"), std::string::npos) << log;
}

TEST(ExtractorLaunchTest, AHelperThatNeverSaysItsPortIsEndedAfterTheBound) {
  LaunchFixture f("start=noport\n");
  // The first bound limits the wait for the port and the second the wait for a connection. Only
  // the bound under test is made short, so the other cannot be what ends the launch.
  f.thread->SetLaunchWaitBoundsForTest(0.5, 60);
  f.thread->LaunchExtractor();
  EXPECT_FALSE(f.thread->HasConnection());
  EXPECT_EQ(f.thread->ProcessID(), 0);
  const std::vector<pid_t> pids = f.FakePids();
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_FALSE(Running(pids[0]));
  const std::string log = f.Log();
  EXPECT_NE(log.find("extractor 1 has not written its port\n"), std::string::npos) << log;
  // The level what=5 stands for either bound running out, as the test with a refusing helper
  // expects it too. The log line about the port tells the two apart.
  EXPECT_NE(log.find("class=ExtT, what=5, when=2"), std::string::npos) << log;
}

TEST(ExtractorLaunchTest, RefusedConnectionsAreRetriedEverySecondWhileTheHelperRuns) {
  LaunchFixture f("refuse=1.5\n");
  f.thread->LaunchExtractor();
  EXPECT_TRUE(f.thread->HasConnection()) << f.Log();
  const std::string log = f.Log();
  // The number of refusals depends on timing, so only a lower limit is checked.
  EXPECT_GE(Count(log, "    extractor 1 connection refused, retrying\n"), 1u) << log;
  // Every refusal leads to one more attempt and the last attempt succeeds, so two refusals would
  // mean three attempts.
  EXPECT_EQ(Count(log, "trying to connect to extractor 1\n"),
            Count(log, "    extractor 1 connection refused, retrying\n") + 1)
      << log;
  EXPECT_NE(log.find("    extractor 1 connection OK\n"), std::string::npos) << log;
}

TEST(ExtractorLaunchTest, AHelperThatKeepsRefusingIsEndedAfterTheBound) {
  LaunchFixture f("refuse=30\n");
  // Here the connection bound is the short one, well below the time for which the fake is told to
  // refuse.
  f.thread->SetLaunchWaitBoundsForTest(60, 2);
  f.thread->LaunchExtractor();
  EXPECT_FALSE(f.thread->HasConnection());
  const std::vector<pid_t> pids = f.FakePids();
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_FALSE(Running(pids[0]));
  EXPECT_NE(f.Log().find("class=ExtT, what=5, when=2"), std::string::npos) << f.Log();
}

TEST(ExtractorLaunchTest, ARelaunchMakesNewFilesAndKeepsTheNumber) {
  LaunchFixture f("");
  f.thread->LaunchExtractor();
  ASSERT_TRUE(f.thread->HasConnection()) << f.Log();
  // The second launch is made on the same object while its first connection is still open, so it
  // has to let go of the first helper as well as start a new one.
  f.thread->LaunchExtractor();
  ASSERT_TRUE(f.thread->HasConnection()) << f.Log();
  const std::vector<pid_t> pids = f.FakePids();
  // Both helpers write to the same record, which lists them in the order of their start: pids[0]
  // is the replaced one.
  ASSERT_EQ(pids.size(), 2u);
  // The first helper ends with its connection.
  for (int i = 0; i < 600 && Running(pids[0]); ++i) CThread::Sleep(0.1);  // a ceiling of 60 s
  EXPECT_FALSE(Running(pids[0]));
  // Two identical lines show that the new helper was given the same package, number and keep flag
  // as the first.
  EXPECT_EQ(Count(f.Record(), "params " + f.package + "|1|0\n"), 2u) << f.Record();
  EXPECT_NE(f.thread->Port(), 0);
  // Each launch has to read the port from its own result file, hence two such lines.
  EXPECT_EQ(Count(f.Log(), "got data in result file for extractor 1\n"), 2u) << f.Log();
}

}  // namespace
