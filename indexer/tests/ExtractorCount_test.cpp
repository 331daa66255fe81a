// How many extractor threads an indexer may run, and when it starts one more.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pipeline/ExtractorCount.h"
#include "pipeline/ExtractorThread.h"
#include "main/Indexer.h"
#include "core/IndexerEnv.h"
#include "bedrock/CPreferences.h"
#include "bedrock/CPropertyList.h"
#include "common/ExtractorProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace {

// The processor count of the automatic rule (0: the machine's) and the start rule's clock.
struct ExtractorEnv : IndexerEnv {
  int processors = 0;
  int64_t now = 1000000000;
  int ProcessorCount() override { return processors > 0 ? processors : IndexerEnv::ProcessorCount(); }
  int64_t MonotonicMicroseconds() override { return now; }
};

struct CountCase {
  const char* name;
  std::optional<CPropertyList> preference;  // the shared "ExtractorCount"; none = absent
  int32_t paramsCount;
  int processors;
  int32_t expected;
};

class MaximumExtractors : public ::testing::TestWithParam<CountCase> {};

TEST_P(MaximumExtractors, PreferenceThenParamsThenProcessors) {
  const CountCase& c = GetParam();
  CPreferences shared(CPreferences::kSharedDomain);
  if (c.preference) {
    ASSERT_TRUE(shared.Set("ExtractorCount", *c.preference));
  } else {
    shared.Remove("ExtractorCount");
  }
  ExtractorEnv env;
  env.processors = c.processors;
  Indexer indexer("QVFileIndexer", {}, env);
  indexer.Parts().launch.ExtractorCount = c.paramsCount;
  indexer.PrepareExtractors();
  EXPECT_EQ(indexer.Parts().extractors.MaxExtractors(), c.expected);
  EXPECT_EQ(indexer.Parts().extractors.Started(), 0);
  shared.Remove("ExtractorCount");
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaximumExtractors,
    ::testing::Values(
        CountCase{"Missing8", std::nullopt, 0, 8, 7},
        CountCase{"Missing1", std::nullopt, 0, 1, 1},
        CountCase{"Missing2", std::nullopt, 0, 2, 1},
        CountCase{"Missing13", std::nullopt, 0, 13, 12},
        CountCase{"Missing32", std::nullopt, 0, 32, 12},
        CountCase{"Zero8", CPropertyList::Integer(0), 0, 8, 7},
        CountCase{"Pref200", CPropertyList::Integer(200), 0, 8, 7},
        CountCase{"Pref128", CPropertyList::Integer(128), 0, 8, 128},
        CountCase{"Pref3", CPropertyList::Integer(3), 0, 8, 3},
        CountCase{"ParamsWin", CPropertyList::Integer(2), 4, 8, 4},
        CountCase{"ParamsOutOfRange", CPropertyList::Integer(2), -1, 8, 7},
        CountCase{"Text", CPropertyList::String(" 5 helpers"), 0, 8, 5},
        CountCase{"TextNoDigits", CPropertyList::String("many"), 0, 8, 7},
        CountCase{"Real", CPropertyList::Real(3.9), 0, 8, 3},
        CountCase{"Huge", CPropertyList::Integer(int64_t(1) << 40), 0, 8, 7},
        CountCase{"OtherKind", CPropertyList::Bool(true), 0, 8, 7}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(ExtractorCountText, LeadingDecimalLikeTheSystemStringRule) {
  struct { const char* text; int32_t expected; } cases[] = {
      {"12", 12}, {"  7x", 7}, {"-3", -3}, {"+4", 4}, {"", 0}, {"x9", 0},
      {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractorCount::LeadingInt(c.text), c.expected) << c.text;
}

// The start rule, with the thread start and the clock replaced and the two shared counters
// set by the test.
struct StartRule : ::testing::Test {
  ExtractorEnv env;
  Indexer indexer{"QVFileIndexer", {}, env};
  std::vector<int32_t> started;
  int64_t& now = env.now;

  void SetUp() override {
    indexer.Parts().launch.ExtractorCount = 3;
    indexer.PrepareExtractors();
    indexer.Parts().extractors.SetStarter([this](int32_t number) { started.push_back(number); });
    Counters(0, 0);
  }
  void TearDown() override { Counters(0, 0); }
  static void Counters(int32_t available, int32_t unprocessed) {
    ExtractorThread::sAvailableExtractors = available;
    ExtractorThread::sUnprocessedExtractorResults = unprocessed;
  }
};

TEST_F(StartRule, FirstAtOnceThenOnlyAfterFiveSecondsWithoutAnIdleThread) {
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(started, std::vector<int32_t>{1});
  EXPECT_EQ(ExtractorThread::sAvailableExtractors.load(), 1);  // counted until its launch ends

  Counters(0, 0);  // thread 1 is busy
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(indexer.Parts().extractors.NeedSince(), now);
  now += 5000000;  // exactly 5 s: not yet
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(started.size(), 1u);
  now += 1;
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(started, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(indexer.Parts().extractors.NeedSince(), 0);
}

TEST_F(StartRule, AnIdleThreadClearsTheNeedOnlyWhileResultsWait) {
  indexer.StartAnExtractorIfNeeded();
  Counters(0, 0);
  indexer.StartAnExtractorIfNeeded();
  const int64_t since = indexer.Parts().extractors.NeedSince();
  ASSERT_GT(since, 0);

  Counters(1, 0);  // one idle, nothing waiting: nothing changes
  now += 6000000;
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(indexer.Parts().extractors.NeedSince(), since);
  EXPECT_EQ(started.size(), 1u);

  Counters(1, 2);  // one idle while results wait: the need is over
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(indexer.Parts().extractors.NeedSince(), 0);

  Counters(0, 0);
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(indexer.Parts().extractors.NeedSince(), now);
  Counters(2, 0);  // two idle: the need is over too
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(indexer.Parts().extractors.NeedSince(), 0);
  EXPECT_EQ(started.size(), 1u);
}

// Work that waits for the threads is no short burst: another thread starts at once while
// two commands wait per thread started, unless the indexer thread is what holds the results.
TEST_F(StartRule, ABacklogStartsAThreadAtOnceWhileTheIndexerKeepsUp) {
  auto queue = [this](int commands) {
    for (int i = 0; i < commands; ++i) indexer.Parts().extractors.Pipe().Put(ExtractorThread::Command{});
  };
  indexer.StartAnExtractorIfNeeded();
  Counters(0, 0);
  queue(1);
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(started, std::vector<int32_t>{1}) << "one waiting command is a short burst";
  queue(1);
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(started, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(indexer.Parts().extractors.NeedSince(), 0);

  Counters(0, 2);  // as many results wait for the indexer thread as threads run
  queue(4);
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(started.size(), 2u);
  Counters(0, 1);
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(started, (std::vector<int32_t>{1, 2, 3}));
  indexer.Parts().extractors.Pipe().Clear();
}

// A thread still launching its helper counts as idle, yet a backlog does not wait for it:
// the helpers of an update start together, not one launch after the other.
TEST_F(StartRule, ABacklogDoesNotWaitForTheThreadsStillLaunching) {
  indexer.StartAnExtractorIfNeeded();
  for (int i = 0; i < 6; ++i) indexer.Parts().extractors.Pipe().Put(ExtractorThread::Command{});
  for (int i = 0; i < 3; ++i) indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(started, (std::vector<int32_t>{1, 2, 3}));  // the maximum
  EXPECT_EQ(ExtractorThread::sAvailableExtractors.load(), 3);  // all three still launching
  indexer.Parts().extractors.Pipe().Clear();
  Counters(2, 0);  // without a backlog, idle threads still mean no need
  indexer.StartAnExtractorIfNeeded();
  EXPECT_EQ(indexer.Parts().extractors.NeedSince(), 0);
}

TEST_F(StartRule, NeverMoreThanTheMaximum) {
  for (int i = 0; i < 10; ++i) {
    Counters(0, 0);
    indexer.StartAnExtractorIfNeeded();
    now += 6000000;
    indexer.StartAnExtractorIfNeeded();
    now += 6000000;
  }
  EXPECT_EQ(started, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(indexer.Parts().extractors.Started(), 3);
}

}  // namespace

TEST_F(StartRule, WaitingFilesGoLargestFirstAndAClientsRequestAheadOfThem) {
  // A large file queued late still starts before the small ones that came first.
  const std::pair<const char*, long long> files[] = {
      {"/d/small.txt", 100}, {"/d/large.pdf", 50000000}, {"/d/mid.html", 4000},
      {"/d/tie.txt", 100}};
  for (const auto& [path, size] : files)
    indexer.Parts().extractors.SendExtractCommand(path, 30, size);
  indexer.SendExtractCommand("/d/asked.txt", 30);  // a client waits for this one
  std::vector<std::string> order;
  ExtractorThread::Command command;
  while (indexer.Parts().extractors.Pipe().TimedGet(&command, 0)) {
    std::string path;
    XMLHelper::GetString(command.element.get(), ExtractorProtocol::extractPath, path);
    order.push_back(path);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"/d/asked.txt", "/d/large.pdf", "/d/mid.html",
                                             "/d/small.txt", "/d/tie.txt"}));
}
