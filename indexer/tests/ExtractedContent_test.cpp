// The text of a "FileContent" read out of its shared-memory block: the announced size only
// ever shortens what is read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>
#include <string>

#include <mxml.h>

#include "pipeline/ExtractedContent.h"
#include "lexon/Quorval.h"
#include "lexon/QuorvalPreparedDocument.h"
#include "bedrock/CSharedMemory.h"
#include "quorvalopen/XMLHelper.h"
#include "common/CrawlerProtocol.h"

namespace {

TEST(ExtractedContentLength, AnnouncementOnlyShortensTheBlock) {
  struct { bool has; int64_t announced; size_t block; size_t expected; } cases[] = {
      {false, 0, 40, 40},  {true, 11, 40, 11}, {true, 0, 40, 0},
      {true, 40, 40, 40},  {true, 41, 40, 40}, {true, -2, 40, 40},
      {true, INT64_MIN, 40, 40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractedContent::ByteLength(c.has, c.announced, c.block), c.expected)
        << c.has << " " << c.announced;
  }
}

struct Block {
  CSharedMemory memory;
  std::string name = CSharedMemory::MakeUniqueName("qvtest");
  explicit Block(const std::u16string& text) {
    memory.Create(name, text.size() * 2);
    std::memcpy(memory.GetAddress(), text.data(), text.size() * 2);
  }
  ~Block() { CSharedMemory::Unlink(name); }
};

mxml_node_t* FileContent(const std::string& block, const char* size) {
  mxml_node_t* content = mxmlNewElement(MXML_NO_PARENT, "FileContent");
  XMLHelper::AddString(content, "Path", "/tmp/a.txt");
  if (!block.empty()) XMLHelper::AddString(content, "ContentSharedMem", block);
  if (size) XMLHelper::AddString(content, "ContentSharedMemSize", size);
  return content;
}

TEST(ExtractedContentRead, SizesNamesAndMissingBlocks) {
  Block block(u"zanzibar text");  // 13 code units, 26 bytes
  struct { const char* size; std::u16string expected; } cases[] = {
      {nullptr, u"zanzibar text"}, {"11", u"zanzi"}, {"26", u"zanzibar text"},
      {"1000", u"zanzibar text"}, {"-4", u"zanzibar text"}, {"0", u""},
  };
  for (const auto& c : cases) {
    mxml_node_t* content = FileContent(block.name, c.size);
    std::u16string text = u"old";
    EXPECT_TRUE(ExtractedContent::Read(content, text)) << (c.size ? c.size : "none");
    EXPECT_EQ(text, c.expected) << (c.size ? c.size : "none");
    mxmlDelete(content);
  }

  mxml_node_t* none = FileContent("", nullptr);
  std::u16string text = u"old";
  EXPECT_TRUE(ExtractedContent::Read(none, text));
  EXPECT_TRUE(text.empty());
  mxmlDelete(none);

  for (const char* name : {"/qvtest-no-such-block", "no slash", "/a/b"}) {
    mxml_node_t* gone = FileContent(name, "10");
    std::string error;
    text = u"old";
    EXPECT_FALSE(ExtractedContent::Read(gone, text, &error)) << name;
    EXPECT_TRUE(text.empty());
    EXPECT_NE(error.find("ShMm"), std::string::npos) << error;
    mxmlDelete(gone);
  }
}

TEST(ExtractedContentInline, TheCopiedTextHoldsItsPlaceInTheBacklogUntilItsResultIsFreed) {
  const std::atomic<bool> goOn{false};
  ExtractedTextBacklog backlog(1000);
  mxml_node_t* content = nullptr;
  {
    Block block(u"held text");
    content = FileContent(block.name, "18");
    EXPECT_EQ(ExtractedContent::AnnouncedBytes(content), 18u);
    ASSERT_TRUE(ExtractedContent::Inline(content, nullptr, backlog.Reserve(18, goOn)));
  }
  EXPECT_EQ(ExtractedContent::AnnouncedBytes(content), 0u);  // no block any more
  EXPECT_EQ(backlog.HeldBytes(), 18u);
  std::u16string text;
  ASSERT_TRUE(ExtractedContent::Take(content, text));
  EXPECT_EQ(text, u"held text");
  EXPECT_EQ(backlog.HeldBytes(), 18u);  // taken, while its result is still being handled
  mxmlDelete(content);
  EXPECT_EQ(backlog.HeldBytes(), 0u);
}

TEST(ExtractedContentInline, TheTextMovesIntoTheElementAndOutlivesItsBlock) {
  mxml_node_t* content = nullptr;
  {
    Block block(u"caf\u00e9 \U0001F600 text");
    content = FileContent(block.name, "14");
    ASSERT_TRUE(ExtractedContent::Inline(content));
  }
  EXPECT_FALSE(XMLHelper::GetElement(content, "ContentSharedMem"));
  EXPECT_FALSE(XMLHelper::GetElement(content, "ContentSharedMemSize"));
  std::u16string text;
  EXPECT_TRUE(ExtractedContent::Read(content, text));
  EXPECT_EQ(text, u"caf\u00e9 \U0001F600");  // 14 bytes: seven code units, a pair among them
  EXPECT_TRUE(ExtractedContent::Inline(content));  // nothing left to copy
  mxmlDelete(content);

  mxml_node_t* gone = FileContent("/qvtest-no-such-block", nullptr);
  std::string error;
  EXPECT_FALSE(ExtractedContent::Inline(gone, &error));
  EXPECT_TRUE(XMLHelper::GetElement(gone, "ContentSharedMem"));  // left as it came
  EXPECT_FALSE(XMLHelper::GetElement(gone, "Content"));
  EXPECT_NE(error.find("ShMm"), std::string::npos) << error;
  mxmlDelete(gone);
}

// The copy keeps the code units as the block held them (controls, a lone surrogate): no
// round trip through XML text on the way to the engine. Take leaves the element empty; a
// "Content" child made as XML text is read as that text.
TEST(ExtractedContentInline, TheCopyIsTheBlocksCodeUnitsAndTakeMovesItOut) {
  const std::u16string odd = std::u16string(u"form\ffeed \x01 bell\a ") + char16_t(0xD800) + u" end";
  mxml_node_t* content = nullptr;
  {
    Block block(odd);
    content = FileContent(block.name, nullptr);
    ASSERT_TRUE(ExtractedContent::Inline(content));
  }
  std::u16string text;
  EXPECT_TRUE(ExtractedContent::Read(content, text));
  EXPECT_EQ(text, odd);
  EXPECT_TRUE(ExtractedContent::Take(content, text));
  EXPECT_EQ(text, odd);
  EXPECT_TRUE(ExtractedContent::Take(content, text));
  EXPECT_TRUE(text.empty());  // taken once
  EXPECT_TRUE(XMLHelper::GetElement(content, "Content"));
  mxmlDelete(content);

  mxml_node_t* made = FileContent("", nullptr);
  XMLHelper::AddString(made, "Content", u"caf\u00e9 made by hand");
  for (auto get : {&ExtractedContent::Read, &ExtractedContent::Take}) {
    text.clear();
    EXPECT_TRUE(get(made, text, nullptr));
    EXPECT_EQ(text, u"caf\u00e9 made by hand");
  }
  mxmlDelete(made);
}

}  // namespace

// The words of a result's texts travel with the element once its text is copied out; an
// element whose text is still in its block is left to the indexer thread.
TEST(ExtractedContentPrepare, WordsOfTheCopiedTextAndMetadataGoWithTheElement) {
  Block block(u"spin_lock_irqsave takes the lock");
  QuorvalDocumentPreparer preparer;
  mxml_node_t* content = FileContent(block.name, nullptr);
  XMLHelper::AddString(content, "Title", "Lock Guide");
  XMLHelper::AddString(content, "People", "Ann Author");

  ExtractedContent::Prepare(content, preparer);
  EXPECT_EQ(ExtractedContent::TakePrepared(content), nullptr) << "the text is still in its block";

  ASSERT_TRUE(ExtractedContent::Inline(content));
  ExtractedContent::Prepare(content, preparer);
  std::unique_ptr<QuorvalPreparedDocument> words = ExtractedContent::TakePrepared(content);
  ASSERT_NE(words, nullptr);
  for (int field : {Quorval::kContent, Quorval::kTitle, Quorval::kPeople, Quorval::kKeywords,
                    Quorval::kOtherMetadata, Quorval::kTags, Quorval::kAttributes}) {
    EXPECT_TRUE(words->HasField(field)) << field;
  }
  // The names come from the indexer's own records: the indexer thread tokenizes them.
  EXPECT_FALSE(words->HasField(Quorval::kFileName));
  EXPECT_FALSE(words->HasField(Quorval::kContainer));
  // spin, lock, irqsave, takes, the (content) + lock, guide + ann, author.
  EXPECT_EQ(words->TermCount(), 9u);
  EXPECT_EQ(ExtractedContent::TakePrepared(content), nullptr) << "taken once";
  // The text itself stays for the indexer thread.
  std::u16string text;
  EXPECT_TRUE(ExtractedContent::Take(content, text));
  EXPECT_EQ(text, u"spin_lock_irqsave takes the lock");
  mxmlDelete(content);

  // A "Content" child written as XML text (as tests make them) is read as that text.
  mxml_node_t* made = FileContent("", nullptr);
  XMLHelper::AddString(made, CrawlerProtocol::fileContentContent, "zanzibar");
  ExtractedContent::Prepare(made, preparer);
  words = ExtractedContent::TakePrepared(made);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->TermCount(), 1u);
  mxmlDelete(made);
}

// The large texts' reservation goes with the prepared words, past the element, to whoever
// holds the words (the engine, until it has written them).
TEST(ExtractedContentPrepare, TheWordsCarryTheirReservationUntilTheyGo) {
  const std::atomic<bool> goOn{false};
  ExtractedTextBacklog large(1000), texts(1000);
  Block block(u"a large text");
  mxml_node_t* content = FileContent(block.name, nullptr);
  ASSERT_TRUE(ExtractedContent::Inline(content));
  QuorvalDocumentPreparer preparer;
  std::vector<ExtractedTextBacklog::Reservation> untilWritten;
  untilWritten.push_back(large.Reserve(24, goOn));
  untilWritten.push_back(texts.Reserve(24, goOn));
  ExtractedContent::Prepare(content, preparer, nullptr, std::move(untilWritten));
  std::unique_ptr<QuorvalPreparedDocument> words = ExtractedContent::TakePrepared(content);
  ASSERT_NE(words, nullptr);
  mxmlDelete(content);
  EXPECT_EQ(large.HeldBytes(), 24u);
  EXPECT_EQ(texts.HeldBytes(), 24u);
  words.reset();
  EXPECT_EQ(large.HeldBytes(), 0u);
  EXPECT_EQ(texts.HeldBytes(), 0u);
}
