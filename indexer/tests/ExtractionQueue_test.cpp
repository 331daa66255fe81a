// The extraction queue on a real index: found files queue "Extract" commands with their
// time-outs, results are matched to the first wait of their path, "BlacklistFile" drops a
// wait, a session ends only once every wait came back, the crawler's exit empties the queue.
#include <mxml.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/QueueIndexer.h"

using namespace queuetest;

namespace {

TEST(ExtractionQueue, FoundFilesAreQueuedAndContentsMatchTheFirstWaitOfTheirPath) {
  QueueIndexer q;
  q.FileRef("a.txt", 5000);
  q.FileRef("b.txt", 7000);
  q.FileRef("a.txt", 9000);  // the same file again before its content came
  ASSERT_EQ(q.indexer.Parts().extraction.ExtractionQueueLength(), 3u);
  ASSERT_EQ(q.extracts.size(), 3u);
  EXPECT_EQ(q.extracts[0], std::make_pair(QueueIndexer::Path("a.txt"), 30));
  EXPECT_EQ(q.extracts[2].first, QueueIndexer::Path("a.txt"));
  EXPECT_NE(q.Log().find("  queuing document extraction " + QueueIndexer::Path("a.txt") +
                         " (position 2)\n"),
            std::string::npos);

  // The status names the file at the front of the queue.
  const XMLTree status = q.indexer.DoGetStatus(0);
  EXPECT_EQ(XMLHelperText(status.get(), "NextExtracted"), QueueIndexer::Path("a.txt"));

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
  EXPECT_EQ(q.indexer.Parts().extraction.ExtractionQueueLength(), 1u);

  // The file asked for twice is in the index once, with the last content.
  const int32_t a = q.Document("a.txt");
  EXPECT_EQ(q.Field(a, Quorval::kContent), u"anteater");
  EXPECT_TRUE(q.RecordTitle(a).second);  // content indexed
  EXPECT_TRUE(q.Documents("b.txt").empty());
  q.FileContent("b.txt", u"badger");
  EXPECT_EQ(q.indexer.Parts().extraction.ExtractionQueueLength(), 0u);
  EXPECT_EQ(q.Field(q.Document("b.txt"), Quorval::kContent), u"badger");
}

TEST(ExtractionQueue, AResultNobodyWaitsForChangesNothingButTheResumePoint) {
  QueueIndexer q;
  q.FileContent("stray.txt", u"nothing");
  EXPECT_TRUE(q.Documents("stray.txt").empty());
  // Two clients wait for one path: one result answers the first only.
  q.indexer.Parts().extraction.AddContentQuery({nullptr, 1, QueueIndexer::Path("asked.txt")});
  q.indexer.Parts().extraction.AddContentQuery({nullptr, 2, QueueIndexer::Path("asked.txt")});
  q.FileContent("asked.txt", u"text");
  ASSERT_EQ(q.indexer.Parts().extraction.ContentQueries().size(), 1u);
  EXPECT_EQ(q.indexer.Parts().extraction.ContentQueries()[0].Tag, 2);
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
  ASSERT_EQ(q.indexer.Parts().extraction.ExtractionQueueLength(), 1u);
  // The engine's garbage filter refuses the new version: a text of nothing but new words.
  q.Engine()->SetGarbageFilter(3, 0.5f);
  q.FileContent("notes.txt", u"qwxz vbnm plok jhgf tyru");
  EXPECT_EQ(q.indexer.Parts().extraction.ExtractionQueueLength(), 0u);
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
  EXPECT_TRUE(q.indexer.Parts().queue.CrawlingPaused());
  q.FileContent("1.txt", u"one");
  EXPECT_FALSE(q.indexer.Parts().queue.CrawlingPaused());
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
  ASSERT_EQ(q.indexer.Parts().extraction.ExtractionQueueLength(), 1u);
  const std::string log = q.Log();
  EXPECT_NE(log.find("The crawler crashed or hanged on " + QueueIndexer::Path("crash.pdf") +
                     "; blacklisting this file\n"),
            std::string::npos);
  EXPECT_NE(log.find("  unqueuing document extraction " + QueueIndexer::Path("crash.pdf") +
                     " (position 0, size remaining=1)\n"),
            std::string::npos);
  EXPECT_NE(ReadWholeFile(q.indexer.Parts().launch.IndexPath + "/Config").find(QueueIndexer::Path("crash.pdf")),
            std::string::npos);
  // The next time the file is found it goes in by name only.
  q.FileRef("crash.pdf", 2000);
  EXPECT_EQ(q.extracts.size(), 2u);
  EXPECT_EQ(q.Documents("crash.pdf").size(), 1u);
  // A second blacklisting of the file (it was asked for twice) does not list it twice.
  q.Blacklist("crash.pdf");
  EXPECT_EQ(q.indexer.Settings().IgnoredFiles.size(), 1u);
  // A blacklisting without a path names nothing.
  q.Result(mxmlNewElement(MXML_NO_PARENT, "BlacklistFile"));
  EXPECT_EQ(q.indexer.Settings().IgnoredFiles.size(), 1u);
}

TEST(ExtractionQueue, AManuallyIgnoredFileIsIndexedByNameAndNeverQueued) {
  QueueIndexer q;
  q.indexer.Settings().ManualIgnoredFiles.push_back(U16(QueueIndexer::Path("private.txt").c_str()));
  q.FileRef("private.txt", 3000);
  EXPECT_TRUE(q.extracts.empty());
  EXPECT_EQ(q.indexer.Parts().extraction.ExtractionQueueLength(), 0u);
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
  indexer.Parts().extraction.SetExtractionTimeoutsForTest(c.minSeconds, c.maxSeconds, c.perMegabyte);
  EXPECT_EQ(indexer.GetExtractionTimeout(c.size), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractionTimeoutTest,
    ::testing::Values(TimeoutCase{"SmallFileGetsTheMinimum", 50'000, 30, 300, 60, 30},
                      TimeoutCase{"Scaled", 2'500'000, 30, 300, 60, 150},
                      TimeoutCase{"LargeFileGetsTheMaximum", 10'000'000, 30, 300, 60, 300},
                      TimeoutCase{"MinimumAboveMaximumGivesTheMaximum", 50'000, 400, 300, 60, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractionQueue, TheCrawlersExitEmptiesIt) {
  QueueIndexer q;
  q.FileRef("a.txt", 100);
  q.FileRef("b.txt", 100);
  q.WalkDone();
  ASSERT_TRUE(q.SessionRuns());
  // No crawler can be relaunched here: the indexer resets its queues and stops.
  q.indexer.Parts().launch.CrawlerPath = CUTFConverter::ToUTF16(q.folder.Join("no-such-crawler"));
  q.indexer.HandleCrawlerExited();
  EXPECT_EQ(q.indexer.Parts().extraction.ExtractionQueueLength(), 0u);
  EXPECT_NE(q.Log().find("### The crawler has exited; extraction queue size=2 ###\n"),
            std::string::npos)
      << q.Log();
  EXPECT_TRUE(q.indexer.QuitRequested());
}

}  // namespace
