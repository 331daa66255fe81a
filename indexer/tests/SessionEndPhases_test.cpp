// Session ends on a real index with crawler commands collected: a names-only phase is
// followed by the contents phase only when the location asks for contents, the phase
// statistics reach both logs with grouped counts, and clients see the "sorting" and
// "committing" tasks while the session end works; the "IndexStatus" tree and its remaining
// time.
#include <gtest/gtest.h>

#include <mxml.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "main/Indexer.h"
#include "core/LocationRecords.h"
#include "tests/TestIndexerEnv.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"
#include "common/QuorvalProtocol.h"

using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

// Runs an Indexer inside the test process against a real engine, with crawler commands captured in
// a vector and the clock set by hand. Each test builds a SessionIndexer, queues a session and
// calls CheckCrawlerQueue to start it. The session then ends through TerminateCrawlerSession or,
// in the search test, through a queued CrawlingDone result. What happened is read back from the
// two log files, the captured commands, the published status tree or the order in which actions
// were handled. The fixture owns the engine and only lends it to the indexer, so its teardown
// order matters.
class BytesComparator : public QuorvalDocDataComparator {
public:
  // Compares by explicit sizes, so zero bytes inside a record count. A record that is a prefix of
  // another sorts before it, and equal bytes give 0.
  int CompareDocData(Quorval*, void* a, int sa, void* b, int sb) override {
    const std::string x(static_cast<char*>(a), size_t(sa)), y(static_cast<char*>(b), size_t(sb));
    return x < y ? -1 : (x == y ? 0 : 1);
  }
};

std::string Text(mxml_node_t* node, const char* name) {
  std::string value;
  XMLHelper::GetString(node, name, value);
  return value;
}

// MXML_DESCEND_FIRST limits the search to direct children, so an element nested deeper does not
// count as present.
bool Has(mxml_node_t* node, const char* name) {
  return mxmlFindElement(node, node, name, nullptr, nullptr, MXML_DESCEND_FIRST) != nullptr;
}

// An Indexer over a real index of `documents` documents; crawler commands are collected.
struct SessionIndexer {
  // Declared first and so destroyed last: the package path is built from it, and the logs and the
  // index lie inside it.
  TempFolder folder;
  std::string package = folder.Join("Phases.qvindex");
  CLogFile log, bench;
  TestIndexerEnv env;
  // Declared after the logs and env, so it is built from a finished env and destroyed while all
  // three still exist.
  Indexer indexer{"/opt/q/QVFileIndexer", {}, env};
  std::vector<XMLTree> commands;
  // The wall clock in seconds that env reports. It moves only when a test changes it, which makes
  // phase durations exact.
  int64_t now = 1'800'000'000;
  // The engine is given a raw pointer to this, so it stays declared before engine and outlives it.
  BytesComparator comparator;
  std::unique_ptr<Quorval> engine{Quorval::New()};

  // The lambdas installed here capture this, so the fixture must stay where it was constructed.
  SessionIndexer(int documents, uint32_t logOptions) {
    log.OpenLogFile(CFileSpec(folder.Join("indexer.log")));
    log.SetOptions(logOptions);
    bench.OpenLogFile(CFileSpec(folder.Join("bench.log")));
    indexer.SetLogForTest(&log);
    indexer.Parts().launch.BenchLog = &bench;
    indexer.Parts().launch.IndexPath = package;
    indexer.Parts().launch.ExtractorCount = 2;
    env.SetNow([this] { return now; });
    // Takes ownership of each command tree; the crawler's side of the session is played by the
    // test itself.
    indexer.Parts().link.SetCommandSink([this](XMLTree c) { commands.push_back(std::move(c)); });
    // Reports a successful start without launching a process.
    indexer.Parts().link.SetStarter([] { return true; });
    // The largest possible value keeps the free-space guard from holding up the queue, whatever
    // the real disk has left.
    env.SetFreeBytes(UINT64_MAX);
    int major = 3, minor = 0;
    engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, package.c_str(), "Index", 1, 9,
                         -1, &comparator, nullptr, true, false, 1, "", 1);
    for (int i = 0; i < documents; ++i) {
      const std::u16string content = u"document";
      // Only the first field gets text. The remaining pointers and lengths are zeroed by the
      // aggregate initialization.
      const char16_t* texts[Quorval::kFieldCount] = {content.c_str()};
      int32_t lengths[Quorval::kFieldCount] = {int32_t(content.size())};
      const std::string record = "/doc/" + std::to_string(i);
      const int32_t id = engine->AddDocument(texts, lengths);
      engine->SetDocData(id, record.data(), int32_t(record.size()));
    }
    // Committed before the indexer gets the engine, so the session starts on an index that already
    // holds these documents.
    engine->Commit();
    indexer.Parts().package.SetEngineForTest(engine.get());
  }
  // Members are destroyed in reverse order, so engine goes before indexer. The indexer must
  // therefore let go of the engine and the logs here, before the engine is closed and freed.
  ~SessionIndexer() {
    indexer.SetLogForTest(nullptr);
    indexer.Parts().launch.BenchLog = nullptr;
    indexer.Parts().package.SetEngineForTest(nullptr);
    engine->Close();
  }
  // The returned nodes are borrowed from commands and must not be deleted. They stay valid when
  // the vector grows, because only the owning pointers move, not the trees.
  std::vector<mxml_node_t*> Starts() const {
    std::vector<mxml_node_t*> out;
    for (const XMLTree& c : commands) {
      if (std::string(mxmlGetElement(c.get())) == "StartCrawling") out.push_back(c.get());
    }
    return out;
  }
  // The session at the front ends after `seconds`, then the queue gets its turn.
  void EndSession(int seconds) {
    // The clock moves first, because the phase's duration is taken while the session terminates.
    // The queue check afterwards is what starts a following phase.
    now += seconds;
    indexer.TerminateCrawlerSession();
    indexer.CheckCrawlerQueue(true);
  }
  std::string Log() const { return ReadWholeFile(folder.Join("indexer.log")); }
  std::string Bench() const { return ReadWholeFile(folder.Join("bench.log")); }
};

Indexer::IndexedLocation Location(uint32_t fileTypes) {
  Indexer::IndexedLocation location;
  LocationRecords::LocationForPath(u"/data/Docs", fileTypes, 2, false, location);
  return location;
}

// One mask of file kinds and whether a contents phase is expected to follow the names phase for
// it.
struct FollowerCase {
  const char* label;
  uint32_t fileTypes;
  bool contentsPhase;
};

class SessionEndPhases : public ::testing::TestWithParam<FollowerCase> {};

TEST_P(SessionEndPhases, NamesPhaseIsFollowedByContentsOnlyForContentKinds) {
  const FollowerCase& c = GetParam();
  // 1234 is above 999, so the statistics have to show the thousands separator: "1,234".
  SessionIndexer s(1234, 0xC5);
  s.indexer.Settings().IndexedLocations = {Location(c.fileTypes)};
  ASSERT_TRUE(s.indexer.QueueCrawlerSession(Location(c.fileTypes), 15, 1, u"", 0, true));
  s.indexer.CheckCrawlerQueue(true);
  ASSERT_EQ(s.Starts().size(), 1u);
  // Starts as the opposite of the expected value, so the false checked below must have come from
  // the command.
  bool onlyExtractable = true;
  ASSERT_TRUE(XMLHelper::GetBool(s.Starts()[0], "OnlyExtractable", onlyExtractable));
  EXPECT_FALSE(onlyExtractable);
  EXPECT_EQ(s.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kCrawling);

  s.EndSession(65);
  // 65 seconds is one minute and five seconds, so both the clock form and the plain count are
  // checked.
  const std::string names = "Completed indexing phase (filenames in existing index) done in "
                            "00:01:05 (65 seconds)";
  EXPECT_NE(s.Log().find(names), std::string::npos) << s.Log();
  EXPECT_NE(s.Bench().find(names), std::string::npos) << s.Bench();
  EXPECT_NE(s.Bench().find("Number of documents in the index: 1,234\n"), std::string::npos)
      << s.Bench();
  EXPECT_NE(s.Bench().find("Number of active documents in the index: 1,234\n"),
            std::string::npos);
  // The text stops at "0x" because the mask that follows differs from case to case.
  EXPECT_NE(s.Log().find("Finished indexing filenames of : /data/Docs (fileTypes=0x"),
            std::string::npos)
      << s.Log();

  // EndSession has already given the queue its turn, so a count still at one means that no
  // follower was started.
  if (!c.contentsPhase) {
    EXPECT_EQ(s.Starts().size(), 1u);
    EXPECT_TRUE(s.indexer.Parts().queue.CrawlerQueue().empty());
    EXPECT_EQ(s.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kIdle);
    return;
  }
  // Fatal on failure, since the next line indexes the second command.
  ASSERT_EQ(s.Starts().size(), 2u);
  mxml_node_t* contents = s.Starts()[1];
  EXPECT_EQ(Text(contents, "Path"), "/data/Docs");
  // The variable still holds false from the first command, so true can only come from this one.
  ASSERT_TRUE(XMLHelper::GetBool(contents, "OnlyExtractable", onlyExtractable));
  EXPECT_TRUE(onlyExtractable);
  EXPECT_EQ(s.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kIndexing);
  EXPECT_NE(s.Log().find("Starting indexing file contents for location : /data/Docs"),
            std::string::npos);

  // The second phase must be timed from its own start: counted from the first it would be 65 + 3 =
  // 68 seconds, not 3.
  s.EndSession(3);
  EXPECT_NE(s.Bench().find("Completed indexing phase (contents in existing index) done in "
                           "00:00:03 (3 seconds)"),
            std::string::npos)
      << s.Bench();
  EXPECT_TRUE(s.indexer.Parts().queue.CrawlerQueue().empty()) << "a contents phase has no follower";
  EXPECT_EQ(s.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kIdle);
}

// The masks probe the edges of the content kinds, 0xFFBFF, which is bits 0 to 19 without bit 10
// (0xFFFFF - 0x400). So 0x800 and 0x80000 lead to a contents phase, while 0x400, 0x100000 and 0 do
// not. The labels become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SessionEndPhases,
    ::testing::Values(FollowerCase{"names_only_bit_10", 0x400, false},
                      FollowerCase{"no_kinds", 0, false},
                      FollowerCase{"text_bit_0", 0x001, true},
                      FollowerCase{"bit_11_next_to_the_names_bit", 0x800, true},
                      FollowerCase{"highest_content_bit_19", 0x80000, true},
                      FollowerCase{"bit_20_is_not_content", 0x100000, false},
                      FollowerCase{"every_content_kind", 0xFFBFF, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SessionEndTasks, ClientsSeeSortingThenCommittingWhileTheSessionEnds) {
  // 0x400: the progress lines, one per change of status or task.
  SessionIndexer s(3, 0xC5 | 0x400);
  s.indexer.Settings().IndexedLocations = {Location(0x400)};
  ASSERT_TRUE(s.indexer.QueueCrawlerSession(Location(0x400), 15, 0, u"", 0, true));
  s.indexer.CheckCrawlerQueue(true);
  // Publishes the status once before the end, so that a "task=none" line can precede the two
  // tasks.
  s.indexer.PrepareGetStatus(0);
  // Called directly instead of through EndSession, so the state right after the end can be
  // examined before the queue gets another turn.
  s.indexer.TerminateCrawlerSession();
  const std::string log = s.Log();
  const size_t updating = log.find("Progress: status=updating, task=none");
  const size_t sorting = log.find("Progress: status=updating, task=sorting");
  const size_t committing = log.find("Progress: status=updating, task=committing");
  // These checks come before the comparisons because npos is the largest size_t: a missing
  // "sorting" line would otherwise pass as later than "updating".
  ASSERT_NE(updating, std::string::npos) << log;
  ASSERT_NE(sorting, std::string::npos) << log;
  ASSERT_NE(committing, std::string::npos) << log;
  EXPECT_LT(updating, sorting);
  EXPECT_LT(sorting, committing);
  EXPECT_LT(committing, log.find("...Done\n")) << "the task is shown while the commit runs";

  // The tree of the commit's end still says "updating"; the loop's next turn shows idle,
  // task 0, and no progress.
  const XMLTree during = s.indexer.CopyStatusNode();
  EXPECT_EQ(Text(during.get(), "Task"), "0");
  s.indexer.PrepareGetStatus(0);
  const XMLTree statusTree = s.indexer.CopyStatusNode();
  // Borrowed from statusTree, which has to stay alive for the checks below.
  mxml_node_t* status = statusTree.get();
  EXPECT_EQ(Text(status, "Status"), "100");
  EXPECT_EQ(Text(status, "Task"), "0");
  EXPECT_FALSE(Has(status, "ItemsDone"));
  EXPECT_FALSE(Has(status, "LastCrawled"));
  EXPECT_EQ(Text(status, "DocumentCount"), "3");
  EXPECT_TRUE(Has(status, "PathsHavingPrivilegeError"));
  EXPECT_FALSE(Has(status, "ArchiveUploadStatus"));
}

TEST(StatusPublishing, EachChangeShownReachesTheCachedTree) {
  SessionIndexer s(0, 0xC5);
  ASSERT_TRUE(s.indexer.QueueCrawlerSession(Location(0x001), 15, 2, u"", 0, false));
  s.indexer.CheckCrawlerQueue(true);
  // A reference to the indexer's live counters. The tests change them directly and then publish
  // with PrepareGetStatus.
  CrawlState& crawl = s.indexer.Parts().crawl;
  crawl.ItemsTotal = 40;
  crawl.ItemsDone = 10;
  s.indexer.PrepareGetStatus(0);
  // The temporary tree lives until the end of the full expression, and Text returns a copy, so
  // nothing dangles.
  EXPECT_EQ(Text(s.indexer.CopyStatusNode().get(), "ItemsDone"), "10");
  s.indexer.PrepareGetStatus(0);  // nothing changed: the same tree
  EXPECT_EQ(Text(s.indexer.CopyStatusNode().get(), "ItemsDone"), "10");
  crawl.ItemsDone = 11;
  s.indexer.PrepareGetStatus(0);
  EXPECT_EQ(Text(s.indexer.CopyStatusNode().get(), "ItemsDone"), "11");
  // Only the task differs from the last publishing, and that alone must renew the tree.
  s.indexer.PrepareGetStatus(1);
  EXPECT_EQ(Text(s.indexer.CopyStatusNode().get(), "Task"), "1");
  // Publishings nobody read in between: the reader sees the last.
  for (int done = 12; done <= 14; ++done) {
    crawl.ItemsDone = done;
    s.indexer.PrepareGetStatus(1);
  }
  EXPECT_EQ(Text(s.indexer.CopyStatusNode().get(), "ItemsDone"), "14");

  // A tree set from outside is replaced by the next publishing, though nothing changed; set
  // after a publishing nobody read, it is the one shown.
  crawl.ItemsDone = 11;
  s.indexer.PrepareGetStatus(1);
  s.indexer.Parts().status.SetStatusNode(XMLTree(mxmlNewElement(MXML_NO_PARENT, "IndexStatus")));
  EXPECT_FALSE(Has(s.indexer.CopyStatusNode().get(), "ItemsDone"));
  s.indexer.PrepareGetStatus(1);
  EXPECT_EQ(Text(s.indexer.CopyStatusNode().get(), "ItemsDone"), "11");
}

// The expected values extrapolate the pace since the base: elapsed * (total - done) / (done -
// base). With 25 of 100 done in 30 seconds that is 30 * 75 / 25 = 90. With done equal to base
// there is no pace to extrapolate, hence -1.
struct RemainingCase {
  const char* label;
  int64_t done, total, base, elapsed;
  int64_t remaining;  // -1: no "TimeRemaining"
};

class StatusRemaining : public ::testing::TestWithParam<RemainingCase> {};

TEST_P(StatusRemaining, TimeRemainingOfTheContentsPhase) {
  const RemainingCase& c = GetParam();
  SessionIndexer s(0, 0xC5);
  ASSERT_TRUE(s.indexer.QueueCrawlerSession(Location(0x001), 15, 2, u"", 0, false));
  s.indexer.CheckCrawlerQueue(true);
  ASSERT_EQ(s.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kIndexing);
  s.indexer.Parts().crawl.ItemsDone = c.done;
  s.indexer.Parts().crawl.ItemsTotal = c.total;
  s.indexer.Parts().crawl.PhaseBase = c.base;
  // Set back from the fixture's clock, which stands still from here on, so exactly c.elapsed
  // seconds have passed in both checks below.
  s.indexer.Parts().crawl.PhaseStartTime = s.now - c.elapsed;
  EXPECT_EQ(s.indexer.Parts().status.RemainingSeconds(s.now), c.remaining);
  const XMLTree statusTree = s.indexer.DoGetStatus(0);
  mxml_node_t* status = statusTree.get();
  EXPECT_EQ(Text(status, "ItemsDone"), std::to_string(c.done));
  EXPECT_EQ(Text(status, "ItemsTotal"), std::to_string(c.total));
  EXPECT_TRUE(Has(status, "LastCrawled"));
  // Zero is a real answer and is shown as "0"; only a negative result leaves the element out.
  if (c.remaining < 0) {
    EXPECT_FALSE(Has(status, "TimeRemaining"));
  } else {
    EXPECT_EQ(Text(status, "TimeRemaining"), std::to_string(c.remaining));
  }
}

// The two tiny shares differ only in elapsed time: 1 of 1000 gives no estimate after 5 seconds,
// but 10 * 999 / 1 = 9990 after 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusRemaining,
    ::testing::Values(RemainingCase{"nothing_done_since_the_base", 50, 150, 50, 30, -1},
                      RemainingCase{"quarter_in_30_seconds", 25, 100, 0, 30, 90},
                      RemainingCase{"all_done", 100, 100, 0, 30, 0},
                      RemainingCase{"tiny_share_early", 1, 1000, 0, 5, -1},
                      RemainingCase{"tiny_share_after_10_seconds", 1, 1000, 0, 10, 9990},
                      RemainingCase{"total_not_above_base", 10, 10, 10, 30, -1}),
    [](const auto& info) { return std::string(info.param.label); });

// The commit at a session's end holds the indexer thread: the searches that arrived while the
// session's last results were handled are answered before it, in their order, and so is the
// next search of a client that keeps searching (it comes once its answer is read), unless an
// administrator's command waits ahead of them (its reply comes first, after the commit).
TEST(SessionEndSearches, SearchesWaitingAtTheSessionsEndAreAnsweredBeforeItsCommit) {
  struct Case {
    const char* what;
    bool adminWaits;
    // Expected for every search of the case: whether the session is still queued when the search
    // is handled.
    bool searchesBeforeTheEnd;
    bool clientSearchesOn;  // a third search comes 10 ms after the second is answered
  };
  const Case cases[] = {
      {"searches alone", false, true, false},
      {"a client searching on", false, true, true},
      {"behind an administrator's command", true, false, false},
  };
  for (const Case& c : cases) {
    SessionIndexer s(3, 0xC5);
    s.indexer.Settings().IndexedLocations = {Location(0x400)};
    ASSERT_TRUE(s.indexer.QueueCrawlerSession(Location(0x400), 15, 0, u"", 0, true));
    s.indexer.CheckCrawlerQueue(true);
    // Also called from the follower thread, so an action can arrive while the main thread is
    // inside the indexer.
    auto put = [&](IndexerAction::Kind kind, int32_t priority, const char* element) {
      IndexerAction::Action action;
      action.kind = kind;
      action.priority = priority;
      action.tree.reset(mxmlNewElement(MXML_NO_PARENT, element));
      s.indexer.PutAction(std::move(action));
    };
    // A crawler result costs 40 ms, a search 1 ms: the session's indexing alone earned the
    // searches their credit of the thread, as it does between batches.
    int64_t micros = 1'000'000;
    // A second clock, separate from the fixture's seconds. It advances only in the observer below,
    // so the costs do not depend on the machine's speed.
    s.env.SetMonotonicMicroseconds([&] { return micros; });
    std::vector<std::pair<std::string, bool>> handled;  // name, the session still queued
    std::thread follower;
    // Sees each handled action, notes whether the session is still queued at that moment, and
    // plays the clients by adding new actions.
    s.indexer.Parts().loop.SetActionObserverForTest([&](const IndexerAction::Action& a) {
      const std::string name = mxmlGetElement(a.tree.get());
      handled.emplace_back(name, !s.indexer.Parts().queue.CrawlerQueue().empty());
      micros += a.kind == IndexerAction::Kind::kActionCrawlerResult ? 40'000 : 1'000;
      // Search1 is the last search waiting, so the next one can only come from a client that has
      // just been answered. The 10 ms are real time, during which the simulated clock stands
      // still.
      if (name == "Search1" && c.clientSearchesOn) {
        follower = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          put(IndexerAction::Kind::kActionQuery, 1, "Search2");
        });
      }
      if (name != "CrawlingDone") return;
      // What clients send while the session's last result is handled.
      if (c.adminWaits) put(IndexerAction::Kind::kActionAdminCommand, 0, "GetIndexName");
      put(IndexerAction::Kind::kActionQuery, 1, "Search0");
      put(IndexerAction::Kind::kActionQuery, 1, "Search1");
    });
    put(IndexerAction::Kind::kActionCrawlerResult, 2, "CrawlingPaused");
    put(IndexerAction::Kind::kActionCrawlerResult, 2, "CrawlingDone");
    int64_t duration = 0;
    std::string label;
    // Four are the two crawler results and the two searches; the administrator's command or the
    // third search makes it five.
    const size_t actions = 4u + (c.adminWaits ? 1 : 0) + (c.clientSearchesOn ? 1 : 0);
    while (handled.size() < actions) s.indexer.HandleNextActionByPriority(duration, label);
    // The thread uses put and s by reference, and destroying a std::thread that is still joinable
    // ends the program, so it is joined before the iteration ends.
    if (follower.joinable()) follower.join();

    EXPECT_TRUE(s.indexer.Parts().queue.CrawlerQueue().empty()) << c.what << ": the session ended";
    std::vector<std::string> searches;
    for (const auto& [name, sessionQueued] : handled) {
      // Searching backwards from position 0 can match only at the start, so this keeps just the
      // names that begin with "Search".
      if (name.rfind("Search", 0) != 0) continue;
      searches.push_back(name);
      EXPECT_EQ(sessionQueued, c.searchesBeforeTheEnd) << c.what << ": " << name;
    }
    std::vector<std::string> expected{"Search0", "Search1"};
    if (c.clientSearchesOn) expected.push_back("Search2");
    EXPECT_EQ(searches, expected) << c.what;
    if (c.adminWaits) {
      // Indexes 0 and 1 are CrawlingPaused and CrawlingDone, so the command must be the first
      // action after the session's last result.
      EXPECT_EQ(handled[2].first, "GetIndexName") << c.what;
    }
  }
}

}  // namespace
