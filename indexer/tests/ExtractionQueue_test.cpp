// The extraction queue and extracted contents on a real index, driven through the action
// handler as the crawler and the extractor threads drive it: found files queue "Extract"
// commands, "FileContent" results add them with their texts, "BlacklistFile" drops them.
#include <mxml.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Indexer.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CSharedMemory.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"

using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

constexpr const char* kDocs = "/home/u/docs";
constexpr int64_t kModified = 1'700'000'000;

// An indexer on a fresh index in a temporary folder, with a phase-0 session of kDocs at the
// front of its crawl queue. Extract commands and crawler commands are collected.
struct QueueIndexer {
  TempFolder folder;
  CLogFile log;
  Indexer indexer{"/opt/q/QVFileIndexer", {}};
  std::vector<std::pair<std::string, int>> extracts;
  std::vector<std::string> crawlerCommands;
  uint64_t freeBytes = UINT64_MAX;
  int64_t now = 1'800'000'000;

  QueueIndexer() {
    log.OpenLogFile(CFileSpec(folder.Join("indexer.log")));
    log.SetOptions(0x04 | 0x20 | 0x40 | 0x80);
    indexer.SetLogForTest(&log);
    indexer.SetIndexPathForTest(folder.Join("Queue.qvindex"));
    indexer.SetQVDefFoldersForTest({});
    indexer.SetCurrentTimeForTest([this] { return now; });
    indexer.SetFreeSpaceForTest([this] { return freeBytes; });
    indexer.SetExtractorCountForTest(1);
    indexer.SetExtractionTimeoutsForTest(30, 300, 60);
    indexer.SetExtractCommandSinkForTest(
        [this](const std::string& path, int timeout) { extracts.emplace_back(path, timeout); });
    indexer.SetCrawlerCommandSinkForTest([this](mxml_node_t* c) {
      crawlerCommands.push_back(mxmlGetElement(c));
      mxmlDelete(c);
    });
    indexer.SetCrawlerStarterForTest([] { return true; });
    indexer.OpenIndex(indexer.IndexPath());
    StartUpdate();
  }
  // A whole-index update of kDocs: start marker, one phase-0 session, end marker; the
  // session is started ("StartCrawling" goes to the collected commands).
  void StartUpdate() {
    Indexer::CrawlerQueueElem start, session, end;
    start.Kind = 0;
    end.Kind = 2;
    Indexer::LocationForPath(u"/home/u/docs", 0xFFFFF, 2, false, session.Location);
    session.Location.Enabled = true;
    session.Phase = Indexer::kPhaseUpdate;
    session.FirstOfUpdate = true;
    indexer.CrawlerQueue().push_back(start);
    indexer.CrawlerQueue().push_back(session);
    indexer.CrawlerQueue().push_back(end);
    indexer.CheckCrawlerQueue(true);
    EXPECT_EQ(indexer.StatusCode(), 202);
    EXPECT_TRUE(indexer.CollectSeenDocuments());
  }
  // "CrawlingDone": the session ends (and the update prunes) once the queue is empty.
  void WalkDone() { Result(mxmlNewElement(MXML_NO_PARENT, "CrawlingDone")); }
  bool SessionRuns() { return !indexer.CrawlerQueue().empty(); }
  ~QueueIndexer() {
    indexer.SetLogForTest(nullptr);
    indexer.CloseIndex();
  }
  Quorval* Engine() { return indexer.Engine(); }
  std::string Log() { return ReadWholeFile(folder.Join("indexer.log")); }

  // Hands one result element to the action handler; returns the action's label.
  std::string Result(mxml_node_t* element) {
    IndexerAction::Action action;
    action.kind = IndexerAction::kActionCrawlerResult;
    action.tree = element;
    std::string label;
    bool goOn = false;
    indexer.HandleAction(action, label, goOn);
    return label;
  }
  std::string FileRef(const std::string& name, int64_t size, int64_t modified = kModified,
                      bool extractable = true) {
    mxml_node_t* e = mxmlNewElement(MXML_NO_PARENT, "FileReference");
    XMLHelper::AddString(e, "Path", Path(name));
    XMLHelper::AddDateTime(e, "ModifDate", modified);
    XMLHelper::AddDateTime(e, "CreationDate", kModified - 100);
    XMLHelper::AddDateTime(e, "AttribDate", modified);
    XMLHelper::AddInt64(e, "Size", size);
    XMLHelper::AddInt(e, "ItemType", 1);
    if (!extractable) XMLHelper::AddBool(e, "Extractable", false);
    return Result(e);
  }
  // A "FileContent" as the extractor threads post it; extra children are added by `more`.
  template <typename More>
  std::string FileContent(const std::string& name, const std::u16string& content, More more) {
    mxml_node_t* e = mxmlNewElement(MXML_NO_PARENT, "FileContent");
    XMLHelper::AddString(e, "Path", Path(name));
    XMLHelper::AddString(e, "Content", content);
    more(e);
    return Result(e);
  }
  std::string FileContent(const std::string& name, const std::u16string& content) {
    return FileContent(name, content, [](mxml_node_t*) {});
  }
  std::string Blacklist(const std::string& name) {
    mxml_node_t* e = mxmlNewElement(MXML_NO_PARENT, "BlacklistFile");
    mxmlNewOpaque(e, Path(name).c_str());
    return Result(e);
  }
  static std::string Path(const std::string& name) { return std::string(kDocs) + "/" + name; }

  // The live documents whose record holds `name`'s path.
  std::vector<int32_t> Documents(const std::string& name) {
    const std::string path = Path(name);
    IndexerDocData::Fields f;
    f.Path = path.c_str();
    IndexerDocData::Record key;
    IndexerDocData::Alloc(indexer.IndexMajorVersion(), 0, f, key);
    std::vector<int32_t> ids = Engine()->FindDocuments(key.Bytes, key.Size);
    IndexerDocData::Dealloc(key);
    return ids;
  }
  int32_t Document(const std::string& name) {
    const auto ids = Documents(name);
    EXPECT_EQ(ids.size(), 1u) << name;
    return ids.empty() ? -1 : ids.front();
  }
  std::u16string Field(int32_t id, int field) {
    return Engine()->GetAllStoredFields(id, false).at(size_t(field));
  }
  // The record's title and content-indexed flag.
  std::pair<std::string, bool> RecordTitle(int32_t id) {
    std::string bytes(size_t(Engine()->GetDocDataSize(id)), '\0');
    EXPECT_TRUE(Engine()->GetDocData(id, bytes.data()));
    IndexerDocData::Fields f;
    IndexerDocData::Extract(indexer.IndexMajorVersion(), 0, bytes.data(), int32_t(bytes.size()), f);
    return {f.Title, f.ContentIndexed};
  }
};

std::u16string U16(const char* text) { return CUTFConverter::ToUTF16(text); }

std::string XMLHelperText(mxml_node_t* node, const char* name) {
  std::string text;
  XMLHelper::GetString(node, name, text);
  return text;
}

TEST(ExtractionQueue, FoundFilesAreQueuedAndContentsMatchTheFirstWaitOfTheirPath) {
  QueueIndexer q;
  q.FileRef("a.txt", 5000);
  q.FileRef("b.txt", 7000);
  q.FileRef("a.txt", 9000);  // the same file again before its content came
  ASSERT_EQ(q.indexer.ExtractionQueueLength(), 3u);
  ASSERT_EQ(q.extracts.size(), 3u);
  EXPECT_EQ(q.extracts[0], std::make_pair(QueueIndexer::Path("a.txt"), 30));
  EXPECT_EQ(q.extracts[2].first, QueueIndexer::Path("a.txt"));
  EXPECT_NE(q.Log().find("  queuing document extraction " + QueueIndexer::Path("a.txt") +
                         " (position 2)\n"),
            std::string::npos);

  // The status names the file at the front of the queue.
  mxml_node_t* status = q.indexer.DoGetStatus(0);
  EXPECT_EQ(XMLHelperText(status, "NextExtracted"), QueueIndexer::Path("a.txt"));
  mxmlDelete(status);

  // Results are matched from the front: the first "a.txt" (5 kB), then the other (9 kB).
  const std::string first = q.FileContent("a.txt", u"aardvark");
  EXPECT_EQ(first, "kActionCrawlerResult FileContent " + QueueIndexer::Path("a.txt") +
                       " 5 kB -> 0 kB");
  EXPECT_NE(q.Log().find("  unqueuing document extraction " + QueueIndexer::Path("a.txt") +
                         " (position 0, size remaining=2)\n"),
            std::string::npos);
  const std::string second = q.FileContent("a.txt", u"anteater");
  EXPECT_NE(second.find(" 9 kB -> "), std::string::npos) << second;
  EXPECT_NE(q.Log().find("(position 1, size remaining=1)\n"), std::string::npos);
  EXPECT_EQ(q.indexer.ExtractionQueueLength(), 1u);

  // The file asked for twice is in the index once, with the last content.
  const int32_t a = q.Document("a.txt");
  EXPECT_EQ(q.Field(a, Quorval::kContent), u"anteater");
  EXPECT_TRUE(q.RecordTitle(a).second);  // content indexed
  EXPECT_TRUE(q.Documents("b.txt").empty());
  q.FileContent("b.txt", u"badger");
  EXPECT_EQ(q.indexer.ExtractionQueueLength(), 0u);
  EXPECT_EQ(q.Field(q.Document("b.txt"), Quorval::kContent), u"badger");
}

TEST(ExtractionQueue, AResultNobodyWaitsForChangesNothingButTheResumePoint) {
  QueueIndexer q;
  q.FileContent("stray.txt", u"nothing");
  EXPECT_TRUE(q.Documents("stray.txt").empty());
  // Two clients wait for one path: one result answers the first only.
  q.indexer.AddContentQuery({nullptr, 1, QueueIndexer::Path("asked.txt")});
  q.indexer.AddContentQuery({nullptr, 2, QueueIndexer::Path("asked.txt")});
  q.FileContent("asked.txt", u"text");
  ASSERT_EQ(q.indexer.ContentQueries().size(), 1u);
  EXPECT_EQ(q.indexer.ContentQueries()[0].Tag, 2);
  EXPECT_TRUE(q.Documents("asked.txt").empty());
}

TEST(ExtractionQueue, ChangedFileIsReplacedOnlyOnceItsNewVersionIsIn) {
  QueueIndexer q;
  q.FileRef("report.txt", 4000);
  q.FileContent("report.txt", u"first draft");
  const int32_t old = q.Document("report.txt");
  q.Engine()->Commit(false);

  // Seen unchanged: nothing is asked for.
  q.FileRef("report.txt", 4000);
  EXPECT_EQ(q.extracts.size(), 1u);
  // Changed: extracted again; the old version stays while the content is on its way.
  q.FileRef("report.txt", 4100, kModified + 60);
  ASSERT_EQ(q.extracts.size(), 2u);
  EXPECT_TRUE(q.Engine()->IsDocumentLive(old));
  q.FileContent("report.txt", u"second draft");
  const int32_t replaced = q.Document("report.txt");
  EXPECT_NE(replaced, old);
  EXPECT_FALSE(q.Engine()->IsDocumentLive(old));
  EXPECT_EQ(q.Field(replaced, Quorval::kContent), u"second draft");
}

TEST(ExtractionQueue, ARefusedReExtractionKeepsTheOldVersionThroughTheUpdatesPrune) {
  QueueIndexer q;
  q.FileRef("notes.txt", 4000);
  q.FileContent("notes.txt", u"orderly words");
  q.WalkDone();
  ASSERT_FALSE(q.SessionRuns());
  const int32_t old = q.Document("notes.txt");

  q.StartUpdate();
  q.FileRef("notes.txt", 4100, kModified + 60);
  ASSERT_EQ(q.indexer.ExtractionQueueLength(), 1u);
  // The engine's garbage filter refuses the new version: a text of nothing but new words.
  q.Engine()->SetGarbageFilter(3, 0.5f);
  q.FileContent("notes.txt", u"qwxz vbnm plok jhgf tyru");
  EXPECT_EQ(q.indexer.ExtractionQueueLength(), 0u);
  q.WalkDone();
  ASSERT_FALSE(q.SessionRuns());
  EXPECT_NE(q.Log().find("Removing 0 orphan documents"), std::string::npos) << q.Log();
  ASSERT_EQ(q.Document("notes.txt"), old);
  EXPECT_EQ(q.Field(old, Quorval::kContent), u"orderly words");
}

TEST(ExtractionQueue, TheSessionEndsOnlyWhenEveryQueuedExtractionCameBack) {
  QueueIndexer q;
  for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"}) q.FileRef(name, 100);
  // One extractor: the paused crawler resumes once at most 3 wait.
  q.Result(mxmlNewElement(MXML_NO_PARENT, "CrawlingPaused"));
  EXPECT_TRUE(q.indexer.CrawlingPaused());
  q.FileContent("1.txt", u"one");
  EXPECT_FALSE(q.indexer.CrawlingPaused());
  EXPECT_EQ(q.crawlerCommands.back(), "ResumeCrawling");
  q.WalkDone();
  for (const char* name : {"2.txt", "3.txt"}) {
    q.FileContent(name, u"more");
    EXPECT_TRUE(q.SessionRuns()) << name;
  }
  q.FileContent("4.txt", u"last");
  EXPECT_FALSE(q.SessionRuns());
  // Every document that came in counts as seen: the update prunes none of them.
  EXPECT_NE(q.Log().find("Removing 0 orphan documents"), std::string::npos) << q.Log();
  for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"}) EXPECT_EQ(q.Documents(name).size(), 1u);
}

TEST(ExtractionQueue, ABlacklistedFileIsIgnoredFromNowOnAndItsWaitDropped) {
  QueueIndexer q;
  q.FileRef("crash.pdf", 2000);
  q.FileRef("fine.txt", 2000);
  const int32_t changeCount = q.indexer.Settings().IgnoredFilesNewChangeCount;
  EXPECT_EQ(q.Blacklist("crash.pdf"), "kActionCrawlerResult BlacklistFile");
  const std::u16string path = U16(QueueIndexer::Path("crash.pdf").c_str());
  EXPECT_EQ(q.indexer.Settings().IgnoredFiles, std::vector<std::u16string>{path});
  EXPECT_EQ(q.indexer.Settings().IgnoredFilesNewChangeCount, changeCount + 1);
  ASSERT_EQ(q.indexer.ExtractionQueueLength(), 1u);
  const std::string log = q.Log();
  EXPECT_NE(log.find("The crawler crashed or hanged on " + QueueIndexer::Path("crash.pdf") +
                     "; blacklisting this file\n"),
            std::string::npos);
  EXPECT_NE(log.find("  unqueuing document extraction " + QueueIndexer::Path("crash.pdf") +
                     " (position 0, size remaining=1)\n"),
            std::string::npos);
  EXPECT_NE(ReadWholeFile(q.indexer.IndexPath() + "/Config").find(QueueIndexer::Path("crash.pdf")),
            std::string::npos);
  // The next time the file is found it goes in by name only.
  q.FileRef("crash.pdf", 2000);
  EXPECT_EQ(q.extracts.size(), 2u);
  EXPECT_EQ(q.Documents("crash.pdf").size(), 1u);
  // A blacklisting without a path names nothing.
  q.Result(mxmlNewElement(MXML_NO_PARENT, "BlacklistFile"));
  EXPECT_EQ(q.indexer.Settings().IgnoredFiles.size(), 1u);
}

TEST(ExtractionQueue, AManuallyIgnoredFileIsIndexedByNameAndNeverQueued) {
  QueueIndexer q;
  q.indexer.Settings().ManualIgnoredFiles.push_back(U16(QueueIndexer::Path("private.txt").c_str()));
  q.FileRef("private.txt", 3000);
  EXPECT_TRUE(q.extracts.empty());
  EXPECT_EQ(q.indexer.ExtractionQueueLength(), 0u);
  const int32_t id = q.Document("private.txt");
  EXPECT_FALSE(q.RecordTitle(id).second);
  EXPECT_NE(q.Field(id, Quorval::kFileName).find(u"private"), std::u16string::npos);
}

struct TimeoutCase {
  const char* name;
  long long size;
  int32_t minSeconds, maxSeconds, perMegabyte;
  int expected;
};

class ExtractionTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(ExtractionTimeoutTest, ScalesWithSizeBetweenTheBounds) {
  const TimeoutCase& c = GetParam();
  Indexer indexer("/opt/q/QVFileIndexer", {});
  indexer.SetExtractionTimeoutsForTest(c.minSeconds, c.maxSeconds, c.perMegabyte);
  EXPECT_EQ(indexer.GetExtractionTimeout(c.size), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractionTimeoutTest,
    ::testing::Values(TimeoutCase{"SmallFileGetsTheMinimum", 50'000, 30, 300, 60, 30},
                      TimeoutCase{"Scaled", 2'500'000, 30, 300, 60, 150},
                      TimeoutCase{"LargeFileGetsTheMaximum", 10'000'000, 30, 300, 60, 300},
                      TimeoutCase{"MinimumAboveMaximumGivesTheMaximum", 50'000, 400, 300, 60, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileContent, TheRecordKeepsTheFirstTitleAndTheTitleFieldTheWholeText) {
  QueueIndexer q;
  q.FileRef("report.doc", 1000);
  const std::u16string title = u"Report\u2016\u2182\u2016Draft";
  q.FileContent("report.doc", u"body", [&](mxml_node_t* e) {
    XMLHelper::AddString(e, "Title", title);
    XMLHelper::AddString(e, "Language", "en");
  });
  const int32_t id = q.Document("report.doc");
  EXPECT_EQ(q.RecordTitle(id).first, "Report");
  EXPECT_EQ(q.Field(id, Quorval::kTitle), title);
}

struct DurationCase {
  const char* name;
  const char* milliseconds;
  bool logged;
};

class SlowExtractionLine : public ::testing::TestWithParam<DurationCase> {};

TEST_P(SlowExtractionLine, IsWrittenAboveTenSeconds) {
  const DurationCase& c = GetParam();
  QueueIndexer q;
  q.FileRef("big.pdf", 2'500'000);
  q.FileContent("big.pdf", std::u16string(3000, u'x'), [&](mxml_node_t* e) {
    XMLHelper::AddString(e, "ExtractDuration", c.milliseconds);
  });
  const std::string line = "### Crawler used 10.001 s to extract 3 KB from 2500 KB file " +
                           QueueIndexer::Path("big.pdf") + "\n";
  const std::string log = q.Log();
  EXPECT_EQ(log.find(line) != std::string::npos, c.logged) << log;
  if (!c.logged) {
    EXPECT_EQ(log.find("### Crawler used"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowExtractionLine,
                         ::testing::Values(DurationCase{"TenSeconds", "10000", false},
                                           DurationCase{"JustAbove", "10001", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileContent, WithoutATextTheDocumentGoesInEmptyWithItsDateAndLanguage) {
  QueueIndexer q;
  q.FileRef("empty.txt", 10);
  mxml_node_t* e = mxmlNewElement(MXML_NO_PARENT, "FileContent");
  XMLHelper::AddString(e, "Path", QueueIndexer::Path("empty.txt"));
  XMLHelper::AddDateTime(e, "Date", kModified - 5000);
  XMLHelper::AddString(e, "Language", "fr");
  q.Result(e);
  const int32_t id = q.Document("empty.txt");
  std::string bytes(size_t(q.Engine()->GetDocDataSize(id)), '\0');
  ASSERT_TRUE(q.Engine()->GetDocData(id, bytes.data()));
  IndexerDocData::Fields f;
  IndexerDocData::Extract(q.indexer.IndexMajorVersion(), 0, bytes.data(), int32_t(bytes.size()), f);
  EXPECT_TRUE(f.ContentIndexed);
  EXPECT_EQ(f.ContentDate, int32_t(kModified - 5000));
  EXPECT_EQ(f.ModifDate, int32_t(kModified));
  EXPECT_STREQ(f.Language, "fr");
}

TEST(FileContent, UnderShortDiskSpaceOnlyTheWaitIsRemoved) {
  QueueIndexer q;
  q.FileRef("late.txt", 1000);
  q.freeBytes = 0;
  q.now += 11;  // past the cached free-space answer
  const std::string label = q.FileContent("late.txt", u"never read");
  EXPECT_EQ(label, "kActionCrawlerResult FileContent " + QueueIndexer::Path("late.txt") +
                       " 1 kB -> 0 kB");
  EXPECT_EQ(q.indexer.ExtractionQueueLength(), 0u);
  EXPECT_TRUE(q.Documents("late.txt").empty());
  EXPECT_EQ(q.crawlerCommands.back(), "AbortCrawling");
}

TEST(FileContent, TheTextMayComeFromASharedMemoryBlockCutAtItsAnnouncedSize) {
  QueueIndexer q;
  q.FileRef("shared.txt", 1000);
  const std::u16string text = u"abcdefghij";
  const std::string name = CSharedMemory::MakeUniqueName("qvtest");
  CSharedMemory block;
  block.Create(name, text.size() * 2);
  std::memcpy(block.GetAddress(), text.data(), text.size() * 2);
  mxml_node_t* e = mxmlNewElement(MXML_NO_PARENT, "FileContent");
  XMLHelper::AddString(e, "Path", QueueIndexer::Path("shared.txt"));
  XMLHelper::AddString(e, "ContentSharedMem", name);
  XMLHelper::AddInt64(e, "ContentSharedMemSize", 11);  // an odd last byte is dropped
  q.Result(e);
  block.Close();
  CSharedMemory::Unlink(name);
  EXPECT_EQ(q.Field(q.Document("shared.txt"), Quorval::kContent), u"abcde");
}

}  // namespace

namespace {

TEST(ExtractionQueue, TheCrawlersExitEmptiesIt) {
  QueueIndexer q;
  q.FileRef("a.txt", 100);
  q.FileRef("b.txt", 100);
  q.WalkDone();
  ASSERT_TRUE(q.SessionRuns());
  // No crawler can be relaunched here: the indexer resets its queues and stops.
  q.indexer.SetCrawlerPathForTest(CUTFConverter::ToUTF16(q.folder.Join("no-such-crawler")));
  q.indexer.HandleCrawlerExited();
  EXPECT_EQ(q.indexer.ExtractionQueueLength(), 0u);
  EXPECT_NE(q.Log().find("### The crawler has exited; extraction queue size=2 ###\n"),
            std::string::npos)
      << q.Log();
  EXPECT_TRUE(q.indexer.QuitRequested());
}

}  // namespace
