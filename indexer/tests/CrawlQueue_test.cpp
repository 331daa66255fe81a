// The crawl queue: updates framed by their markers, the "StartCrawling" of the front session,
// the resume list, "Config", phase lines, aborts, back-pressure, the full disk, a crawler that
// cannot be started, and the frames that must never lose a location's documents.
#include <gtest/gtest.h>

#include <mxml.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "main/Indexer.h"
#include "core/LocationRecords.h"
#include "tests/TestIndexerEnv.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/ErrorClasses.h"
#include "bedrock/LogOptions.h"
#include "common/QuorvalProtocol.h"

using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

// Drives an Indexer's crawl queue by hand and checks what it queues, sends, stores in files and
// logs, with no crawler process behind it. QueueIndexer replaces the clock and crawler link by
// lambdas, and some cases replace the free disk space too, so a test decides when time passes, a
// launch fails or a disk fills. A test fills the queue, lets CheckCrawlerQueue start the front
// session, then plays the crawler's part with EndFrontSession before the next check. In the queue,
// Kind 0 opens an update's frame, 1 is a session of one location and 2 closes the frame.
// FrameDriver and ExpectEveryFrameWalksEveryLocation use these kinds to verify that a closing
// marker has all enabled locations before it.
class BytesComparator : public QuorvalDocDataComparator {
public:
  // Orders records by their bytes, with the given lengths instead of a terminator. Where one
  // record is the beginning of the other, the shorter comes first: "/doc/1" sorts before
  // "/doc/10".
  int CompareDocData(Quorval*, void* a, int sa, void* b, int sb) override {
    const std::string x(static_cast<char*>(a), size_t(sa)), y(static_cast<char*>(b), size_t(sb));
    return x < y ? -1 : (x == y ? 0 : 1);
  }
};

std::string Utf8(const std::u16string& text) {
  std::string out;
  CUTFConverter::ConvertUTF16toUTF8(text, out);
  return out;
}

std::string Text(mxml_node_t* node, const char* name) {
  std::string value;
  XMLHelper::GetString(node, name, value);
  return value;
}

int32_t Int(mxml_node_t* node, const char* name) {
  // Starts at a number that no test expects, so a value that was never written cannot pass for a
  // real 0, as in the checks of the placeholder's PathFlags and FileTypeMask.
  int32_t value = -12345;
  XMLHelper::GetInt(node, name, value);
  return value;
}

// Looks at direct children only and keeps their document order, so tests can compare whole lists,
// order included. An empty result means that the command has no such element.
std::vector<std::string> Children(mxml_node_t* node, const char* name) {
  std::vector<std::string> out;
  for (mxml_node_t* child = mxmlGetFirstChild(node); child; child = mxmlGetNextSibling(child)) {
    // Nodes that are not elements, such as whitespace between tags, have no element name. They
    // become nullptr here and are skipped, which also keeps a null pointer out of the std::string
    // below.
    const char* element = mxmlGetType(child) == MXML_ELEMENT ? mxmlGetElement(child) : nullptr;
    if (!element || std::string(element) != name) continue;
    std::string value;
    XMLHelper::GetString(child, nullptr, value);
    out.push_back(value);
  }
  return out;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search goes on one character after the last hit, so overlapping hits count too: "aa" is
  // found twice in "aaa". The element names and log phrases counted in these tests cannot overlap
  // themselves.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

Indexer::IndexedLocation Location(const std::u16string& path, bool enabled = true) {
  Indexer::IndexedLocation location;
  LocationRecords::LocationForPath(path, 0x00F3, 2, false, location);
  // Set after LocationForPath has filled the record, so the caller's choice stands whatever that
  // call put there.
  location.Enabled = enabled;
  return location;
}

// An Indexer on a package in a temporary folder with its two logs; crawler commands are
// collected in order; "the crawler" starts unless a case says otherwise.
struct QueueIndexer {
  // Member order matters in this struct. The folder comes first because package is built from it,
  // and so it is also destroyed last, after the logs and the engine that write inside it.
  TempFolder folder;
  std::string package = folder.Join("Test.qvindex");
  CLogFile log;
  CLogFile bench;
  // Declared before indexer, which receives it in its initializer, so it is constructed earlier
  // and destroyed later than the indexer.
  TestIndexerEnv env;
  Indexer indexer{"/opt/q/QVFileIndexer", {}, env};
  std::vector<XMLTree> commands;
  int crawlerStarts = 0;
  // Read by the starter at the time of each launch, so a test can make launches fail and later let
  // them succeed without installing a new starter.
  bool crawlerStarts_ok = true;
  // Seconds, and they stand still until a test adds to them. Waiting times can therefore be
  // checked exactly and without sleeping.
  int64_t now = 1'800'000'000;
  BytesComparator comparator;
  // Declared after comparator, whose address it is given, so the engine is destroyed first. It is
  // also destroyed before indexer, which is why the destructor must detach it there.
  std::unique_ptr<Quorval> engine;

  QueueIndexer() {
    log.OpenLogFile(CFileSpec(folder.Join("indexer.log")));
    log.SetOptions(LogOptions::kStartupOptions);
    bench.OpenLogFile(CFileSpec(folder.Join("bench.log")));
    indexer.SetLogForTest(&log);
    indexer.Parts().launch.BenchLog = &bench;
    indexer.Parts().launch.IndexPath = package;
    // The phase statistics print this number as "4 allowed", and the back-pressure limit of 12 is
    // three times it. Changing it breaks both groups of tests.
    indexer.Parts().launch.ExtractorCount = 4;
    env.SetNow([this] { return now; });
    // Takes ownership of each command instead of passing it to a process. The trees stay in
    // commands for the rest of the test, so nodes taken from them can still be read later.
    indexer.Parts().link.SetCommandSink([this](XMLTree c) { commands.push_back(std::move(c)); });
    indexer.Parts().link.SetStarter([this] {
      ++crawlerStarts;
      return crawlerStarts_ok;
    });
  }
  ~QueueIndexer() {
    indexer.SetLogForTest(nullptr);
    indexer.Parts().launch.BenchLog = nullptr;
    // The package holds a plain pointer to the engine, which goes away before the indexer does.
    // Clearing it ahead of Close keeps the indexer's own destruction from meeting a closed or
    // deleted engine.
    indexer.Parts().package.SetEngineForTest(nullptr);
    if (engine) engine->Close();
  }
  // A real index in the package holding `count` documents.
  void OpenIndexWithDocuments(int count) {
    engine.reset(Quorval::New());
    int major = 3, minor = 0;
    engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, package.c_str(), "Index", 1, 9,
                         -1, &comparator, nullptr, true, false, 1, "", 1);
    for (int i = 0; i < count; ++i) {
      // The last letter differs per document: i = 0 gives "a", i = 1 gives "b". The texts are
      // therefore distinct for the small counts used here.
      const std::u16string content = u"some words of document " + std::u16string(1, u'a' + i);
      // Fills the first field; the remaining entries are null pointers, with matching zero lengths
      // in the array below.
      const char16_t* texts[Quorval::kFieldCount] = {content.c_str()};
      int32_t lengths[Quorval::kFieldCount] = {int32_t(content.size())};
      const std::string record = "/doc/" + std::to_string(i);
      const int32_t id = engine->AddDocument(texts, lengths);
      engine->SetDocData(id, record.data(), int32_t(record.size()));
    }
    // Committed before the indexer gets the engine, so the documents are already part of the index
    // when a test asks for its first update.
    engine->Commit();
    indexer.Parts().package.SetEngineForTest(engine.get());
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const XMLTree& c : commands) names.push_back(mxmlGetElement(c.get()));
    return names;
  }
  // Returns the "StartCrawling" commands in sending order. The nodes still belong to the trees in
  // commands, so they must not be deleted by the caller.
  std::vector<mxml_node_t*> Starts() const {
    std::vector<mxml_node_t*> out;
    for (const XMLTree& c : commands) {
      if (std::string(mxmlGetElement(c.get())) == "StartCrawling") out.push_back(c.get());
    }
    return out;
  }
  // The end of the front session as the session end leaves the queue: the session (and the
  // end marker right behind it) go, the indexer is idle again.
  void EndFrontSession() {
    auto& queue = indexer.Parts().queue.CrawlerQueue();
    // A fatal assertion leaves just this function, not the calling test. With an empty queue
    // nothing is popped and the status stays as it was.
    ASSERT_FALSE(queue.empty());
    queue.pop_front();
    // Removes one end marker at most. With [a, end, start, b, end] the call leaves [start, b,
    // end], so the next check meets the start marker of the following frame.
    if (!queue.empty() && queue.front().Kind == 2) queue.pop_front();
    indexer.Parts().queue.SetStatusCodeForTest(QuorvalProtocol::StatusKind::kIdle);
  }
  std::string Log() const { return ReadWholeFile(folder.Join("indexer.log")); }
  std::string Bench() const { return ReadWholeFile(folder.Join("bench.log")); }
  // Reads the file in the package and not the indexer's memory, so the checks cover what has
  // really been stored at that moment.
  std::string Config() const { return ReadWholeFile(package + "/Config"); }
};

// ---- the first update of an empty index ----

TEST(CrawlQueueStart, EmptyIndexTwoLocationsSendsOneStartWithTheFirstLocation) {
  QueueIndexer q;
  Indexer::IndexedLocation docs = Location(u"/data/Docs");
  docs.IgnoredFolders = {u"/data/Docs/tmp", u"/data/Docs/cache"};
  docs.OnlyIndexInsideFolderPatterns = {u"*proj*"};
  docs.OnlyIndexFilePatterns = {u"*.txt", u"*.md", u"*.pdf"};
  docs.IndexInvisibleFlags = 3;
  q.indexer.Settings().IndexedLocations = {docs, Location(u"/data/Mail")};

  q.indexer.HandleUpdate(false);
  // The first turn starts the front session. The two after it find it still running and must
  // neither send a second command nor launch the crawler again.
  for (int turn = 0; turn < 3; ++turn) q.indexer.CheckCrawlerQueue(true);

  ASSERT_EQ(q.Names(), std::vector<std::string>{"StartCrawling"}) << "one start while it runs";
  mxml_node_t* start = q.commands[0].get();
  EXPECT_EQ(Text(start, "Path"), "/data/Docs");
  EXPECT_EQ(Int(start, "PathFlags"), 15);
  EXPECT_EQ(Int(start, "FileTypeMask"), int32_t(docs.FileTypes));
  // Begins as the opposite of the expected value, so the check for false passes only if the
  // command really carried the element.
  bool onlyExtractable = true;
  EXPECT_TRUE(XMLHelper::GetBool(start, "OnlyExtractable", onlyExtractable));
  EXPECT_FALSE(onlyExtractable);
  EXPECT_EQ(Children(start, "IgnoreFolder"),
            (std::vector<std::string>{"/data/Docs/tmp", "/data/Docs/cache"}));
  EXPECT_EQ(Children(start, "OnlyIndexInsideFolderPattern"), std::vector<std::string>{"*proj*"});
  EXPECT_EQ(Children(start, "OnlyIndexFilePattern"),
            (std::vector<std::string>{"*.txt", "*.md", "*.pdf"}));
  EXPECT_EQ(Int(start, "IndexInvisibleFlags"), 3);
  EXPECT_EQ(Int(start, "PauseAfterNbItems"), 48);
  EXPECT_EQ(Children(start, "ResumeAtPath").size(), 0u);
  EXPECT_EQ(q.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kCrawling);
  EXPECT_EQ(q.crawlerStarts, 1);

  // No markers on an index without documents; the first session carries the flag.
  const auto& queue = q.indexer.Parts().queue.CrawlerQueue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].Kind, 1);
  EXPECT_TRUE(queue[0].FirstOfUpdate);
  EXPECT_EQ(queue[1].Kind, 1);
  EXPECT_FALSE(queue[1].FirstOfUpdate);

  // "Config" lists both sessions in order.
  const std::string config = q.Config();
  // The searches for both paths begin at the queue's own element, so the same path written earlier
  // in the file cannot satisfy them.
  const size_t queueAt = config.find("<CrawlerQueue>");
  ASSERT_NE(queueAt, std::string::npos);
  const size_t first = config.find("/data/Docs</Path>", queueAt);
  const size_t second = config.find("/data/Mail</Path>", queueAt);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(Count(config, "<CrawlerQueueItem>"), 2u);
  EXPECT_EQ(Count(config, "<PathFlags>15</PathFlags>"), 2u);
  EXPECT_EQ(Count(config, "<Phase>1</Phase>"), 2u);

  // Log lines of the phase and of the location; the benchmark's phase line after its rule.
  const std::string log = q.Log();
  EXPECT_NE(log.find("Starting indexing phase (filenames in empty index)"), std::string::npos);
  EXPECT_NE(log.find("Starting indexing filenames for location : /data/Docs (fileTypes=0x000000f3"
                     ", lastFileTypes=0x"),
            std::string::npos)
      << log;
  const std::string bench = q.Bench();
  const std::string rule(36, '-');
  const size_t ruleAt = bench.find(rule + "\n");
  ASSERT_NE(ruleAt, std::string::npos) << bench;
  // The search above would also match the tail of a longer rule. Finding no run of 37 dashes
  // anywhere proves that the rule is exactly 36 long.
  EXPECT_EQ(bench.find(std::string(37, '-')), std::string::npos);
  const size_t phaseAt = bench.find("Starting indexing phase (filenames in empty index)");
  ASSERT_NE(phaseAt, std::string::npos);
  // The left side is the start of the line after the rule, the right side the start of the line
  // that holds the phase text. Equal positions mean that the phase line follows the rule directly.
  EXPECT_EQ(bench.find('\n', ruleAt) + 1, bench.rfind('\n', phaseAt) + 1) << bench;
}

TEST(CrawlQueueStart, NextSessionStartsOnlyAfterTheFrontEnded) {
  QueueIndexer q;
  q.indexer.Settings().IndexedLocations = {Location(u"/a"), Location(u"/b")};
  q.indexer.HandleUpdate(false);
  q.indexer.CheckCrawlerQueue(true);
  q.EndFrontSession();
  q.indexer.CheckCrawlerQueue(true);
  ASSERT_EQ(q.Starts().size(), 2u);
  EXPECT_EQ(Text(q.Starts()[1], "Path"), "/b");
  // Same phase goes on: one phase line, two location lines.
  EXPECT_EQ(Count(q.Log(), "Starting indexing phase"), 1u);
  EXPECT_EQ(Count(q.Log(), "Starting indexing filenames for location"), 2u);
  // A phase ends when the work changes phase or runs out, not with each session. Here /b continues
  // the phase of /a, so no completion line may appear yet.
  EXPECT_EQ(Count(q.Log(), "Completed indexing phase"), 0u);
}

// ---- resume entries ----

TEST(CrawlQueueResume, ResumePathIsSentOnceAndLeavesConfig) {
  QueueIndexer q;
  Indexer::ResumeItem entry;
  entry.Location = Location(u"/data/Docs");
  entry.PathFlags = 15;
  entry.Phase = 1;
  entry.ResumePath = u"/data/Docs/m/n.txt";
  entry.ResumeProgress = 77;
  Indexer::ResumeItem disabled = entry;
  // Copied from a complete entry and made different by its disabled location alone, so nothing
  // else can explain why it is dropped. Standing in the middle, it also shows that the entries
  // after it are still handled.
  disabled.Location = Location(u"/data/Off", false);
  Indexer::ResumeItem second = entry;
  second.Location = Location(u"/data/Mail");
  second.ResumePath.clear();
  q.indexer.Parts().settingsStore.ResumeList() = {entry, disabled, second};

  q.indexer.ProcessResumeList();
  EXPECT_TRUE(q.indexer.Parts().settingsStore.ResumeList().empty());
  ASSERT_EQ(q.indexer.Parts().queue.CrawlerQueue().size(), 2u) << "the disabled entry is dropped";
  EXPECT_TRUE(q.indexer.Parts().queue.CrawlerQueue()[0].FirstOfUpdate);
  EXPECT_FALSE(q.indexer.Parts().queue.CrawlerQueue()[1].FirstOfUpdate);

  q.indexer.CheckCrawlerQueue(true);
  ASSERT_EQ(q.Starts().size(), 1u);
  EXPECT_EQ(Children(q.Starts()[0], "ResumeAtPath"),
            std::vector<std::string>{"/data/Docs/m/n.txt"});
  // The resume point is used up once the command is sent, and the stored queue is rewritten
  // without it. The session itself stays queued, since it has only just started.
  EXPECT_TRUE(q.indexer.Parts().queue.CrawlerQueue()[0].ResumePath.empty());
  EXPECT_EQ(q.indexer.Parts().queue.CrawlerQueue()[0].ResumeProgress, 0);
  const std::string config = q.Config();
  EXPECT_EQ(config.find("m/n.txt"), std::string::npos) << config;
  EXPECT_EQ(Count(config, "<CrawlerQueueItem>"), 2u);

  // The same session started a second time (the crawler went away before it could say
  // where it was): from the beginning.
  q.indexer.Parts().queue.SetStatusCodeForTest(QuorvalProtocol::StatusKind::kIdle);
  q.indexer.CheckCrawlerQueue(true);
  ASSERT_EQ(q.Starts().size(), 2u);
  EXPECT_EQ(Children(q.Starts()[1], "ResumeAtPath").size(), 0u);
}

TEST(CrawlQueueResume, EmptyResumeListWritesNothing) {
  QueueIndexer q;
  q.indexer.ProcessResumeList();
  EXPECT_TRUE(q.indexer.Parts().queue.CrawlerQueue().empty());
  EXPECT_TRUE(q.Config().empty());
}

// ---- indexes that hold documents ----

TEST(CrawlQueueExisting, AllLocationsDisabledSendsThePlaceholder) {
  QueueIndexer q;
  q.OpenIndexWithDocuments(3);
  q.indexer.Settings().IndexedLocations = {Location(u"/a", false), Location(u"/b", false)};
  q.indexer.HandleUpdate(false);
  // Even with no enabled location the frame gets one session between its markers, so the end
  // marker is still reached through the normal course of a session.
  ASSERT_EQ(q.indexer.Parts().queue.CrawlerQueue().size(), 3u);
  EXPECT_EQ(q.indexer.Parts().queue.CrawlerQueue()[0].Kind, 0);
  EXPECT_EQ(q.indexer.Parts().queue.CrawlerQueue()[1].Kind, 1);
  EXPECT_EQ(q.indexer.Parts().queue.CrawlerQueue()[2].Kind, 2);
  EXPECT_TRUE(q.indexer.Parts().queue.CrawlerQueue()[2].PrunePath.empty());

  q.indexer.CheckCrawlerQueue(true);
  ASSERT_EQ(q.Starts().size(), 1u);
  EXPECT_EQ(Text(q.Starts()[0], "Path"), "/FakePath_!&?*");
  EXPECT_EQ(Int(q.Starts()[0], "PathFlags"), 0);
  EXPECT_EQ(Int(q.Starts()[0], "FileTypeMask"), 0);
  EXPECT_TRUE(q.indexer.Parts().queue.CollectSeenDocuments());
  // An index with documents reports kUpdating while its session runs; the same step on an empty
  // index reports kCrawling.
  EXPECT_EQ(q.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kUpdating);
  EXPECT_NE(q.Log().find("Starting indexing phase (updating in existing index)"),
            std::string::npos);
  EXPECT_NE(q.Log().find("Starting indexing updates for location"), std::string::npos);
}

TEST(CrawlQueueExisting, NoLocationsQueueNothingAndSkipTheArchive) {
  QueueIndexer q;
  q.OpenIndexWithDocuments(2);
  // Switched on so that the missing "Archive" text in the log means something: the archive is
  // skipped because no update ran, not because the setting is off.
  q.indexer.Settings().ArchiveAfterManualUpdate = true;
  q.indexer.HandleUpdate(false);
  q.indexer.CheckCrawlerQueue(true);
  EXPECT_TRUE(q.indexer.Parts().queue.CrawlerQueue().empty());
  EXPECT_TRUE(q.commands.empty());
  EXPECT_EQ(q.crawlerStarts, 0);
  EXPECT_EQ(q.Log().find("Archive"), std::string::npos);
}

// ---- frames of updates: no location's documents may be pruned by a frame that did not
// walk it ----

// Every update end marker must have, between it and the marker before it, one session of
// each enabled location: the end marker prunes what its frame did not see. `walked` holds
// what the frame under way (whose start marker is gone) has walked so far. Returns the number
// of end markers.
int ExpectEveryFrameWalksEveryLocation(const std::deque<Indexer::CrawlerQueueElem>& queue,
                                        std::set<std::string> walked,
                                        const std::set<std::string>& enabled) {
  int frames = 0;
  for (const Indexer::CrawlerQueueElem& element : queue) {
    if (element.Kind == 0) {
      walked.clear();
    } else if (element.Kind == 1) {
      walked.insert(Utf8(element.Location.Path));
    } else {
      ++frames;
      EXPECT_EQ(walked, enabled) << "frame " << frames << " would prune a location it never walked";
      // Each frame has to earn its own end marker. Without this, locations walked in one frame
      // would hide their absence from the next.
      walked.clear();
    }
  }
  return frames;
}

// Drives sessions as the crawler and the session end would, keeping what the current frame
// walked, and checks each end marker when it is executed.
struct FrameDriver {
  QueueIndexer& q;
  std::set<std::string> enabled;
  std::set<std::string> walked{};
  int prunes = 0;
  // Starts the front session (the start marker, when it is in front, opens a frame).
  void Start() {
    auto& queue = q.indexer.Parts().queue.CrawlerQueue();
    // Looked at before CheckCrawlerQueue, because that call takes the start marker off the queue.
    // Afterwards nothing would show that a new frame has begun.
    if (!queue.empty() && queue.front().Kind == 0) walked.clear();
    q.indexer.CheckCrawlerQueue(true);
    ASSERT_FALSE(queue.empty());
    ASSERT_EQ(queue.front().Kind, 1);
    // Recorded at the start of the session. The front must be a real session by now, which the
    // assertion above makes certain.
    walked.insert(Utf8(queue.front().Location.Path));
  }
  void End() {
    auto& queue = q.indexer.Parts().queue.CrawlerQueue();
    // The marker must be seen before EndFrontSession, which pops it together with the session. The
    // size test keeps queue[1] from being read when the last session stands alone.
    if (queue.size() >= 2 && queue[1].Kind == 2) {
      ++prunes;
      EXPECT_EQ(walked, enabled) << "end marker " << prunes << " prunes an unwalked location";
      walked.clear();
    }
    q.EndFrontSession();
  }
};

struct FrameCase {
  const char* label;
  int sessionsEndedBeforeSecondUpdate;  // of the first update's sessions
  int updates;                          // how many updates are asked in a row
  // One for each update asked, in all the cases below: a later update may not share or drop the
  // end marker of an earlier one.
  size_t expectedEndMarkers;
};

class CrawlQueueFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(CrawlQueueFrames, RepeatedUpdatesNeverPruneAWaitingLocation) {
  const FrameCase& c = GetParam();
  QueueIndexer q;
  q.OpenIndexWithDocuments(4);
  q.indexer.Settings().IndexedLocations = {Location(u"/a"), Location(u"/b"), Location(u"/c")};
  FrameDriver d{q, {"/a", "/b", "/c"}};

  q.indexer.HandleUpdate(false);
  d.Start();  // start marker goes, /a runs
  for (int i = 0; i < c.sessionsEndedBeforeSecondUpdate; ++i) {
    d.End();
    d.Start();
  }
  // Begins at 1 because the first update has already been asked above. With updates = 1 the loop
  // does nothing, which gives the plain single-update case.
  for (int u = 1; u < c.updates; ++u) q.indexer.HandleUpdate(false);

  const auto& queue = q.indexer.Parts().queue.CrawlerQueue();
  std::set<std::string> walkedBeforeFront = d.walked;
  // The helper adds the front session itself when it reads the queue, so only sessions that have
  // ended are handed over. With one ended, d.walked is {/a, /b} and /b runs; {/a} remains, and the
  // queue supplies /b and /c.
  walkedBeforeFront.erase(Utf8(queue.front().Location.Path));
  ExpectEveryFrameWalksEveryLocation(queue, walkedBeforeFront, d.enabled);
  size_t ends = 0;
  for (const auto& element : queue) ends += element.Kind == 2;
  EXPECT_EQ(ends, c.expectedEndMarkers);

  // Run everything to the end: each end marker is reached only after a full frame.
  for (int guard = 0; guard < 100; ++guard) {
    d.End();
    if (queue.empty()) break;
    d.Start();
  }
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(size_t(d.prunes), c.expectedEndMarkers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrawlQueueFrames,
    ::testing::Values(FrameCase{"second_update_while_first_location_runs", 0, 2, 2},
                      FrameCase{"second_update_while_last_location_waits", 1, 2, 2},
                      FrameCase{"second_update_while_last_location_runs", 2, 2, 2},
                      FrameCase{"three_updates_in_a_row", 0, 3, 3},
                      FrameCase{"single_update", 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CrawlQueueFramesEdge, DuplicateRefusedOnlyInsideTheFrameBeingBuilt) {
  QueueIndexer q;
  q.OpenIndexWithDocuments(2);
  const Indexer::IndexedLocation a = Location(u"/a"), b = Location(u"/b");
  q.indexer.Settings().IndexedLocations = {a, b};
  q.indexer.HandleUpdate(false);
  q.indexer.CheckCrawlerQueue(true);  // [a(runs), b, end]
  auto& queue = q.indexer.Parts().queue.CrawlerQueue();
  ASSERT_EQ(queue.size(), 3u);

  // The running front is never compared; a waiting one in an earlier frame is not either.
  EXPECT_TRUE(q.indexer.QueueCrawlerSession(a, 0, 0, u"", 0, false));
  EXPECT_EQ(queue.size(), 4u);
  EXPECT_TRUE(q.indexer.QueueCrawlerSession(b, 0, 0, u"", 0, false));
  EXPECT_EQ(queue.size(), 5u);
  // Inside the frame being built the same location and phase is refused...
  EXPECT_TRUE(q.indexer.QueueCrawlerSession(b, 0, 0, u"", 0, false));
  EXPECT_EQ(queue.size(), 5u);
  // ...but another phase is not, and a disabled location never is queued.
  EXPECT_TRUE(q.indexer.QueueCrawlerSession(b, 0, 2, u"", 0, false));
  EXPECT_EQ(queue.size(), 6u);
  EXPECT_FALSE(q.indexer.QueueCrawlerSession(Location(u"/off", false), 0, 0, u"", 0, false));
  EXPECT_EQ(queue.size(), 6u);
}

TEST(CrawlQueueFramesEdge, AllEnabledAlreadyWaitingLeavesTheStartMarkerAlone) {
  QueueIndexer q;
  q.OpenIndexWithDocuments(2);
  q.indexer.Settings().IndexedLocations = {Location(u"/a")};
  auto& queue = q.indexer.Parts().queue.CrawlerQueue();
  // A start marker, then /a waiting: a new update's frame would hold /a twice.
  Indexer::CrawlerQueueElem start;
  start.Kind = 0;
  queue.push_back(start);
  q.indexer.QueueCrawlerSession(Location(u"/a"), 15, 0, u"", 0, true);
  Indexer::CrawlerQueueElem marker = start;
  // After this the queue is [start, start, a], so /a waits behind the front and can be compared,
  // while the front stays exempt.
  queue.push_front(marker);  // something runs in front (a marker is never compared either)
  q.indexer.HandleUpdate(false);
  // The update still ends with its marker, after a session of /a in its own frame.
  EXPECT_EQ(1, ExpectEveryFrameWalksEveryLocation(queue, {}, {"/a"}));
}

TEST(CrawlQueueFramesEdge, ShortDiskDuringTheUpdatePrunesNothing) {
  QueueIndexer q;
  q.OpenIndexWithDocuments(3);
  q.indexer.Settings().IndexedLocations = {Location(u"/a"), Location(u"/b")};
  // Space for the first session only: the second is refused.
  int checks = 0;
  // Grants space to the first question and refuses all later ones. The test relies on one question
  // per queued session; a second one asked for /a would already be answered with 0 and change the
  // counts below.
  q.env.SetFreeBytes([&checks]() -> uint64_t { return ++checks <= 1 ? UINT64_MAX : 0; });
  q.indexer.HandleUpdate(false);
  auto& queue = q.indexer.Parts().queue.CrawlerQueue();
  size_t ends = 0, sessions = 0;
  for (const auto& element : queue) {
    ends += element.Kind == 2;
    sessions += element.Kind == 1;
  }
  EXPECT_EQ(sessions, 1u);
  // /b was refused, so an end marker would remove its documents as unseen. The update must leave
  // the marker out and say so in the log.
  EXPECT_EQ(ends, 0u) << "a frame without /b must not prune";
  EXPECT_NE(q.Log().find("without pruning"), std::string::npos);
}

// ---- a crawler that cannot be started, a full disk ----

struct StartFailureCase {
  const char* label;
  bool throws;
};

class CrawlQueueCrawlerStart : public ::testing::TestWithParam<StartFailureCase> {};

TEST_P(CrawlQueueCrawlerStart, FailedStartKeepsTheSessionAndRetriesLater) {
  QueueIndexer q;
  q.indexer.Settings().IndexedLocations = {Location(u"/a")};
  q.crawlerStarts_ok = false;
  if (GetParam().throws) {
    // Replaces the starter of the fixture by one that fails with an exception instead of returning
    // false. Both ways must end in the same state, so all checks below are shared by the two
    // cases.
    q.indexer.Parts().link.SetStarter([&q]() -> bool {
      ++q.crawlerStarts;
      if (!q.crawlerStarts_ok) throw HierarchicalException(IndexerErrors::kClass, 7, 1, 0);
      return true;
    });
  }
  q.indexer.HandleUpdate(false);
  q.indexer.CheckCrawlerQueue(true);
  EXPECT_TRUE(q.commands.empty());
  EXPECT_EQ(q.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kIdle);
  // The failed session stays in front for the retry. It stands alone because an index without
  // documents gets no markers.
  EXPECT_EQ(q.indexer.Parts().queue.CrawlerQueue().size(), 1u);
  EXPECT_NE(q.Log().find("Could not start the crawler"), std::string::npos);

  // The main loop wakes for the retry even when no action comes; turns of the loop right
  // after do not hammer the launch.
  EXPECT_EQ(q.indexer.Parts().queue.CrawlQueueWakeTime(), q.now + 10);
  // One second later is still well before the wake time of ten seconds, so five more turns must
  // not add a launch.
  q.now += 1;
  for (int turn = 0; turn < 5; ++turn) q.indexer.CheckCrawlerQueue(true);
  EXPECT_EQ(q.crawlerStarts, 1);

  q.crawlerStarts_ok = true;
  // Now 31 seconds after the failure, past the wake time, so the next check may launch again.
  q.now += 30;
  q.indexer.CheckCrawlerQueue(true);
  EXPECT_EQ(q.crawlerStarts, 2);
  ASSERT_EQ(q.Starts().size(), 1u);
  EXPECT_EQ(Text(q.Starts()[0], "Path"), "/a");
  EXPECT_EQ(q.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kCrawling);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrawlQueueCrawlerStart,
                         ::testing::Values(StartFailureCase{"no_process", false},
                                           StartFailureCase{"launch_throws", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CrawlQueueDisk, FreedSpaceBringsBackIdleAndStartsTheSession) {
  QueueIndexer q;
  q.OpenIndexWithDocuments(2);  // an index of some size: a full volume matters
  q.indexer.Settings().IndexedLocations = {Location(u"/a")};
  q.indexer.HandleUpdate(false);
  ASSERT_EQ(q.indexer.Parts().queue.CrawlerQueue().size(), 3u);

  uint64_t freeBytes = 0;
  q.env.SetFreeBytes([&freeBytes] { return freeBytes; });
  q.now += 20;
  EXPECT_FALSE(q.indexer.CheckAvailbleDiskSpace(true, false));
  EXPECT_EQ(q.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kDiskFull);
  // The abort goes out although no session has been started yet: the queue still holds all three
  // elements and there is no "StartCrawling" before it.
  ASSERT_EQ(q.Names(), std::vector<std::string>{"AbortCrawling"});
  for (int turn = 0; turn < 3; ++turn) {
    // Each turn comes 11 seconds after the last, one more than the wake interval of 10, so every
    // turn is due for a new look at the disk and has to find it still full.
    q.now += 11;
    q.indexer.CheckCrawlerQueue(true);
  }
  EXPECT_EQ(q.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kDiskFull);
  EXPECT_EQ(q.indexer.Parts().queue.CrawlQueueWakeTime(), q.now + 10) << "the loop wakes for the re-check";
  EXPECT_EQ(q.Starts().size(), 0u);
  EXPECT_EQ(q.indexer.Parts().queue.CrawlerQueue().size(), 3u) << "even the start marker waits";

  freeBytes = UINT64_MAX;
  q.now += 11;
  q.indexer.CheckCrawlerQueue(true);
  EXPECT_EQ(q.Starts().size(), 1u);
  // One check does both steps: it leaves the disk-full state and starts the waiting session,
  // without a new update being asked.
  EXPECT_EQ(q.indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kUpdating);
}

TEST(CrawlQueueDisk, TheGuardAsksTheVolumeOfTheIndex) {
  QueueIndexer q;
  q.env.SetFreeBytes(UINT64_MAX);
  // No index yet: the package of the params.
  EXPECT_TRUE(q.indexer.CheckAvailbleDiskSpace(true, false));
  // With no engine open, the package path from the launch parameters is the only place known. Once
  // an engine is open its own folder takes over, as the second half checks.
  EXPECT_EQ(q.env.LastFreeBytesPath(), q.package);
  // An open index: the folder the engine writes.
  q.OpenIndexWithDocuments(1);
  std::string indexFolder, package;
  q.engine->GetIndexFiles(indexFolder, package);
  EXPECT_TRUE(q.indexer.CheckAvailbleDiskSpace(true, false));
  EXPECT_EQ(q.env.LastFreeBytesPath(), indexFolder);
}

// ---- phase statistics ----

struct PhaseEndCase {
  const char* label;
  int documents;
  bool contentsPhase;
  // True for the contents phase with documents only. With 0 documents there is nothing to divide
  // by, so the line has to be left out.
  bool averageLine;
};

class CrawlQueuePhaseEnd : public ::testing::TestWithParam<PhaseEndCase> {};

TEST_P(CrawlQueuePhaseEnd, StatisticsWhenThePhaseEnds) {
  const PhaseEndCase& c = GetParam();
  QueueIndexer q;
  if (c.documents > 0) q.OpenIndexWithDocuments(c.documents);
  const Indexer::IndexedLocation a = Location(u"/a");
  // Queued directly and not through HandleUpdate, so the test can pick the phase, 2 for contents
  // or 1 for filenames, and no markers surround the session.
  q.indexer.QueueCrawlerSession(a, 15, c.contentsPhase ? 2 : 1, u"", 0, true);
  q.indexer.CheckCrawlerQueue(true);
  // 3725 = 1 * 3600 + 2 * 60 + 5, which makes the expected 01:02:05. Hours, minutes and seconds
  // all differ, so swapped parts would show.
  q.now += 3725;
  q.EndFrontSession();
  // The queue is empty now, and this check is what notices the end of the phase and writes its
  // statistics. Ending the session alone does not.
  q.indexer.CheckCrawlerQueue(true);

  const std::string completed = "Completed indexing phase (" +
                                std::string(c.contentsPhase ? "contents" : "filenames") +
                                " in existing index) done in 01:02:05 (3725 seconds), using 0 "
                                "extractor processes (4 allowed)";
  EXPECT_NE(q.Log().find(completed), std::string::npos) << q.Log();
  const std::string bench = q.Bench();
  EXPECT_NE(bench.find(completed), std::string::npos) << bench;
  EXPECT_NE(bench.find("Number of documents in the index: " + std::to_string(c.documents) + "\n"),
            std::string::npos);
  EXPECT_NE(bench.find("Stored documents : 0.000 GB"), std::string::npos);
  EXPECT_EQ(bench.find("Average file content size") != std::string::npos, c.averageLine) << bench;
  // These two look for the results of a division by zero. They search the whole benchmark file, so
  // a new line with a word such as "information" would make them fail as well.
  EXPECT_EQ(bench.find("nan"), std::string::npos);
  EXPECT_EQ(bench.find("inf"), std::string::npos);
  // Only once.
  q.indexer.CheckCrawlerQueue(true);
  EXPECT_EQ(Count(q.Log(), "Completed indexing phase"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrawlQueuePhaseEnd,
    ::testing::Values(PhaseEndCase{"contents_without_documents", 0, true, false},
                      PhaseEndCase{"contents_with_documents", 2, true, true},
                      PhaseEndCase{"filenames", 2, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- back-pressure, aborts, quit after the update at launch ----

struct PressureCase {
  size_t extractionQueue;
  bool resumes;
};

class CrawlQueueBackPressure : public ::testing::TestWithParam<PressureCase> {};

// The limit is inclusive: with 4 extractors it is 4 * 3 = 12, so 12 waiting items resume the
// crawler and 13 do not.
TEST_P(CrawlQueueBackPressure, ResumeAtThreeTimesTheExtractors) {
  QueueIndexer q;  // 4 extractors
  q.indexer.Parts().queue.SetCrawlingPaused(true);
  q.indexer.Parts().queue.CheckCrawlerBackPressure(GetParam().extractionQueue);
  EXPECT_EQ(!q.indexer.Parts().queue.CrawlingPaused(), GetParam().resumes);
  EXPECT_EQ(q.Names(), GetParam().resumes ? std::vector<std::string>{"ResumeCrawling"}
                                          : std::vector<std::string>{});
  // Either way one command is the total. Cases that resumed above must not send another, and cases
  // still paused resume now, since 0 is below the limit.
  q.indexer.Parts().queue.CheckCrawlerBackPressure(0);  // once resumed, not again
  EXPECT_EQ(q.commands.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrawlQueueBackPressure,
                         ::testing::Values(PressureCase{0, true}, PressureCase{12, true},
                                           PressureCase{13, false}, PressureCase{48, false}));

TEST(CrawlQueueAbort, AbortAllKeepsOnlyTheRunningSession) {
  QueueIndexer q;
  q.OpenIndexWithDocuments(1);
  q.indexer.Settings().IndexedLocations = {Location(u"/a"), Location(u"/b")};
  q.indexer.AbortAndRemoveAllLocationsFromQueue();  // empty queue: the log line only
  EXPECT_TRUE(q.commands.empty());
  q.indexer.HandleUpdate(false);
  q.indexer.CheckCrawlerQueue(true);
  q.indexer.AbortAndRemoveAllLocationsFromQueue();
  EXPECT_EQ(q.Names(), (std::vector<std::string>{"StartCrawling", "AbortCrawling"}));
  // From [a, b, end] only the running /a is left. The end marker has to go along with /b, or it
  // would prune /b's documents after a frame that never walked it.
  ASSERT_EQ(q.indexer.Parts().queue.CrawlerQueue().size(), 1u);
  EXPECT_TRUE(q.indexer.Parts().queue.CrawlerQueue()[0].Aborted);
  EXPECT_TRUE(q.indexer.Parts().queue.AbortRequested());
  EXPECT_EQ(Count(q.Log(), "Aborting indexing"), 2u);
}

TEST(CrawlQueueAbort, AbortOneLocationKeepsMarkersAndOthers) {
  QueueIndexer q;
  q.OpenIndexWithDocuments(1);
  const Indexer::IndexedLocation a = Location(u"/a"), b = Location(u"/b");
  q.indexer.Settings().IndexedLocations = {a, b};
  q.indexer.HandleUpdate(false);
  q.indexer.CheckCrawlerQueue(true);  // [a(runs), b, end]
  // /b was waiting and not running, so it is simply taken out of the queue and the crawler hears
  // nothing. The end marker moves up behind /a.
  q.indexer.AbortAndRemoveLocationFromQueue(b);
  EXPECT_EQ(q.Names(), std::vector<std::string>{"StartCrawling"}) << "b did not run";
  ASSERT_EQ(q.indexer.Parts().queue.CrawlerQueue().size(), 2u);
  EXPECT_EQ(q.indexer.Parts().queue.CrawlerQueue()[1].Kind, 2);
  q.indexer.AbortAndRemoveLocationFromQueue(a);
  EXPECT_EQ(q.Names(), (std::vector<std::string>{"StartCrawling", "AbortCrawling"}));
  // Aborting one running location leaves its element unmarked, while aborting everything sets
  // Aborted on it. In both cases the element stays in front and AbortRequested is set.
  EXPECT_FALSE(q.indexer.Parts().queue.CrawlerQueue()[0].Aborted);
  EXPECT_TRUE(q.indexer.Parts().queue.AbortRequested());
}

struct QuitCase {
  const char* label;
  bool sourceOfThisIndex;
  bool keepRunning;
  bool quits;
};

class CrawlQueueQuit : public ::testing::TestWithParam<QuitCase> {};

TEST_P(CrawlQueueQuit, QuitsOnlyWhenStartedToUpdateAndNothingIsLeft) {
  const QuitCase& c = GetParam();
  QueueIndexer q;
  if (c.sourceOfThisIndex) {
    StarterSettings::Source source;
    source.ID = 0;  // the index ID of an indexer whose params name none
    source.KeepRunning = c.keepRunning;
    q.indexer.Parts().service.Starter().Sources().push_back(source);
  }
  // Asked while the queue is empty and the source is in place, so the missing UpdateAtLaunch is
  // what holds the indexer back.
  q.indexer.QuitAfterUpdateOnLaunch();
  EXPECT_FALSE(q.indexer.QuitRequested()) << "not started to update";
  q.indexer.Parts().launch.UpdateAtLaunch = true;
  q.indexer.Settings().IndexedLocations = {Location(u"/a")};
  q.indexer.HandleUpdate(false);
  q.indexer.QuitAfterUpdateOnLaunch();
  EXPECT_FALSE(q.indexer.QuitRequested()) << "work waits";
  // Moves the session from waiting to running. The queue is not empty in either state, and both
  // must prevent the quit.
  q.indexer.CheckCrawlerQueue(true);
  q.indexer.QuitAfterUpdateOnLaunch();
  EXPECT_FALSE(q.indexer.QuitRequested()) << "a session runs";
  q.EndFrontSession();
  q.indexer.QuitAfterUpdateOnLaunch();
  // Nothing is left to do now, so the source decides: the indexer quits if a source with its ID
  // exists and does not ask to keep running. Without such a source it stays.
  EXPECT_EQ(q.indexer.QuitRequested(), c.quits);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrawlQueueQuit,
                         ::testing::Values(QuitCase{"source_without_keep_running", true, false, true},
                                           QuitCase{"source_keeps_running", true, true, false},
                                           QuitCase{"no_source_of_this_index", false, false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
