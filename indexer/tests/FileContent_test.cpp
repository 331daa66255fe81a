// "FileContent" results on a real index: the document goes in with its text and metadata
// (the record keeps the first title, the title field the whole text), slow extractions are
// logged, short disk space only drops the wait, the text may come from shared memory, and a
// result nobody queued is the late reply of a client waiting for it.
#include <mxml.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/QueueIndexer.h"
#include "tests/support/QuorvalTestClient.h"
#include "tests/support/QuorvalTestService.h"
#include "bedrock/CSharedMemory.h"

using namespace queuetest;

namespace {

TEST(FileContent, TheRecordKeepsTheFirstTitleAndTheTitleFieldTheWholeText) {
  QueueIndexer q;
  q.FileRef("report.doc", 1000);
  // One string holds two titles with a separator of three characters between them. The record must
  // stop at the separator and keep "Report", while the title field returns the string unchanged,
  // separator included.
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

// Both rows send the same file and text and differ only in the duration, so the threshold alone
// decides whether the line appears.
TEST_P(SlowExtractionLine, IsWrittenAboveTenSeconds) {
  const DurationCase& c = GetParam();
  QueueIndexer q;
  q.FileRef("big.pdf", 2'500'000);
  // The sizes in the line follow from these numbers: 3000 characters are reported as 3 KB,
  // although they take 6000 bytes in UTF-16, and 2,500,000 bytes as 2500 KB.
  q.FileContent("big.pdf", std::u16string(3000, u'x'), [&](mxml_node_t* e) {
    XMLHelper::AddString(e, "ExtractDuration", c.milliseconds);
  });
  const std::string line = "### Crawler used 10.001 s to extract 3 KB from 2500 KB file " +
                           QueueIndexer::Path("big.pdf") + "\n";
  const std::string log = q.Log();
  EXPECT_EQ(log.find(line) != std::string::npos, c.logged) << log;
  // The line above names 10.001 s, so its absence alone would not rule out a line with another
  // duration. This looks for the beginning that all such lines share.
  if (!c.logged) {
    EXPECT_EQ(log.find("### Crawler used"), std::string::npos);
  }
}

// The limit itself is not slow yet: 10000 ms writes nothing, 10001 ms writes the line.
INSTANTIATE_TEST_SUITE_P(Cases, SlowExtractionLine,
                         ::testing::Values(DurationCase{"TenSeconds", "10000", false},
                                           DurationCase{"JustAbove", "10001", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileContent, WithoutATextTheDocumentGoesInEmptyWithItsDateAndLanguage) {
  QueueIndexer q;
  q.FileRef("empty.txt", 10);
  // The element is built by hand so that it has neither a "Content" nor a "ContentSharedMem"
  // child.
  mxml_node_t* e = mxmlNewElement(MXML_NO_PARENT, "FileContent");
  XMLHelper::AddString(e, "Path", QueueIndexer::Path("empty.txt"));
  // This date differs from the modification date by 5000, so the checks below would notice if one
  // were stored in place of the other.
  XMLHelper::AddDateTime(e, "Date", kModified - 5000);
  XMLHelper::AddString(e, "Language", "fr");
  q.Result(e);
  const int32_t id = q.Document("empty.txt");
  // The buffer gets its size from the engine first, because GetDocData receives only a pointer and
  // no length.
  std::string bytes(size_t(q.Engine()->GetDocDataSize(id)), '\0');
  ASSERT_TRUE(q.Engine()->GetDocData(id, bytes.data()));
  IndexerDocData::Fields f;
  IndexerDocData::Extract(q.indexer.Parts().package.IndexMajorVersion(), 0, bytes.data(),
                          int32_t(bytes.size()), f);
  // The document counts as indexed although no text came with the result.
  EXPECT_TRUE(f.ContentIndexed);
  EXPECT_EQ(f.ContentDate, int32_t(kModified - 5000));
  EXPECT_EQ(f.ModifDate, int32_t(kModified));
  EXPECT_STREQ(f.Language, "fr");
}

TEST(FileContent, UnderShortDiskSpaceOnlyTheWaitIsRemoved) {
  QueueIndexer q;
  q.FileRef("late.txt", 1000);
  // The free space drops only after the file was queued, so the result meets a waiting extraction.
  // The clock has to move as well, or the earlier answer about the free space would still be used.
  q.freeBytes = 0;
  q.now += 11;  // past the cached free-space answer
  const std::string label = q.FileContent("late.txt", u"never read");
  // The label shows the size of the waiting extractions before and after the result: the 1000
  // bytes of this file go away, even though its text is not indexed.
  EXPECT_EQ(label, "kActionCrawlerResult FileContent " + QueueIndexer::Path("late.txt") +
                       " 1 kB -> 0 kB");
  EXPECT_EQ(q.indexer.Parts().extraction.ExtractionQueueLength(), 0u);
  EXPECT_TRUE(q.Documents("late.txt").empty());
  // The shortage also stops the crawler, and this is the last command it was sent.
  EXPECT_EQ(q.crawlerCommands.back(), "AbortCrawling");
}

TEST(FileContent, TheTextMayComeFromASharedMemoryBlockCutAtItsAnnouncedSize) {
  QueueIndexer q;
  q.FileRef("shared.txt", 1000);
  const std::u16string text = u"abcdefghij";
  const std::string name = CSharedMemory::MakeUniqueName("qvtest");
  CSharedMemory block;
  block.Create(name, text.size() * 2);
  // Two bytes per character make 20 bytes in the block, more than the result will announce.
  std::memcpy(block.GetAddress(), text.data(), text.size() * 2);
  mxml_node_t* e = mxmlNewElement(MXML_NO_PARENT, "FileContent");
  XMLHelper::AddString(e, "Path", QueueIndexer::Path("shared.txt"));
  XMLHelper::AddString(e, "ContentSharedMem", name);
  // Of the 20 bytes only 11 are announced, which hold five whole characters, so the field ends up
  // as "abcde".
  XMLHelper::AddInt64(e, "ContentSharedMemSize", 11);  // an odd last byte is dropped
  q.Result(e);
  // The block stays open until the result has been handled, because the indexer finds it by its
  // name. After that the test, which created it, closes it and removes the name.
  block.Close();
  CSharedMemory::Unlink(name);
  EXPECT_EQ(q.Field(q.Document("shared.txt"), Quorval::kContent), u"abcde");
}

TEST(FileContent, AResultNobodyQueuedIsTheLateReplyOfTheClientWaitingForIt) {
  testsupport::QuorvalTestService service;
  // Ample free space keeps the result away from the path that drops texts when the disk is short.
  service.env.SetFreeBytes(UINT64_MAX);
  testsupport::QuorvalTestClient client;
  ASSERT_TRUE(client.Open(service.Port()));
  // Listed is not enough: the reply needs the client's result sender, started after it.
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    const auto clients = service.Clients();
    return clients.size() == 1 && clients[0]->GetResultPipe() != nullptr;
  }));
  const std::string path = "/home/u/docs/asked.txt";
  // Registers the waiting query without queueing an extraction. The result is matched to it by the
  // path, and the number 42 comes back as the "Tag" of the reply.
  service.indexer.Parts().extraction.AddContentQuery({service.Clients()[0], 42, path});

  mxml_node_t* e = mxmlNewElement(MXML_NO_PARENT, "FileContent");
  XMLHelper::AddString(e, "Path", path);
  XMLHelper::AddString(e, "Content", u"a late text");
  XMLHelper::AddString(e, "Title", u"Late");
  IndexerAction::Action action;
  action.kind = IndexerAction::Kind::kActionCrawlerResult;
  // The action owns the element from here on, so the test must not delete it.
  action.tree.reset(e);
  std::string label;
  bool goOn = false;
  // The action is handled directly on the test thread, so the list of queries can be checked as
  // soon as the call returns. It must be empty, or a later result for the same path would be sent
  // to this client again.
  service.indexer.HandleAction(action, label, goOn);
  EXPECT_TRUE(service.indexer.Parts().extraction.ContentQueries().empty());

  mxml_node_t* reply = client.Receive(10);
  ASSERT_NE(reply, nullptr);
  mxml_node_t* content = testsupport::QuorvalTestClient::Find(reply, "DocumentContent");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(testsupport::QuorvalTestClient::Text(content, "Tag"), "42");
  EXPECT_EQ(testsupport::QuorvalTestClient::Text(content, "Path"), path);
  EXPECT_EQ(testsupport::QuorvalTestClient::Text(content, "Content"), "a late text");
  EXPECT_EQ(testsupport::QuorvalTestClient::Text(content, "Title"), "Late");
  // The received tree belongs to the test, while `content` points into it, so it is deleted only
  // after the last check.
  mxmlDelete(reply);
  client.Close();
}

}  // namespace
