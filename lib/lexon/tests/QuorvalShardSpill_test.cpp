// A shard writer spills what Xapian buffers for large documents early, inside the
// transaction: when it spills (its share of the index's words, Xapian's own count), and that
// large documents spilled that way are found whole (words, phrases, stored text) after the
// commit and a reopening.
#include "QuorvalShardSpill.h"
#include "QuorvalTestRecords.h"
#include "QuorvalTestSearch.h"

#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quorvaltest;

namespace {

// A word of letters only (the tokenizer keeps it whole): the n-th of an endless list.
std::u16string Word(int n) {
  std::u16string word = u"q";
  for (; n > 0; n /= 26) word.push_back(char16_t(u'a' + n % 26));
  return word;
}

// A document of `words` distinct words, none shared with another document.
constexpr int kLargeWords = 15000;  // above a shard's share of two (12000)
std::u16string LargeText(int document) {
  std::u16string text;
  for (int k = 0; k < kLargeWords; ++k) text += Word(document * 100000 + k) + u" ";
  return text;
}

std::unique_ptr<Quorval> OpenTwoShards(const std::string& package, PathComparator& comparator) {
  std::unique_ptr<Quorval> engine(Quorval::New());
  engine->SetShardCountForNewIndex(2);
  Open(*engine, package, comparator);
  return engine;
}

std::u16string Quoted(std::u16string_view text) { return std::u16string(u"\"").append(text).append(u"\""); }

}  // namespace

TEST(QuorvalShardSpill, SpillsPastTheShardsShareOfWordsAndCountsWithXapian) {
  // Two shards: 12000 words each; Xapian spills by itself at its 5th change.
  struct Step {
    enum { kWrite, kSpilled, kCommitted } what;
    size_t terms;
    bool spill;
  };
  const std::vector<Step> steps = {
      {Step::kWrite, 5000, false},   // 5000 words, change 1
      {Step::kWrite, 6000, false},   // 11000, change 2
      {Step::kWrite, 2000, true},    // 13000: past the share
      {Step::kSpilled, 0, false},    // Xapian counts 1 change (document lengths)
      {Step::kWrite, 11000, false},  // change 2
      {Step::kWrite, 500, false},    // 11500, change 3
      {Step::kWrite, 100, false},    // 11600, change 4
      {Step::kWrite, 9000, false},   // change 5: Xapian spills everything by itself
      {Step::kWrite, 11000, false},  // counted from nothing again
      {Step::kWrite, 2000, true},    // 13000
      {Step::kSpilled, 0, false},
      {Step::kWrite, 7000, false},
      {Step::kCommitted, 0, false},  // a commit leaves nothing buffered
      {Step::kWrite, 7000, false},
      {Step::kWrite, 0, false},      // a deletion counts as a change of no words
      {Step::kWrite, 5001, true},
  };
  QuorvalShardSpill spill(2, 5);
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.what == Step::kSpilled) spill.Spilled();
    else if (s.what == Step::kCommitted) spill.Committed();
    else EXPECT_EQ(spill.Written(s.terms), s.spill) << "step " << i;
  }
  // Five shards share the same words: 4800 each.
  QuorvalShardSpill fifth(5, 100);
  EXPECT_FALSE(fifth.Written(4800));
  EXPECT_TRUE(fifth.Written(1));
}

TEST(QuorvalShardSpill, LargeDocumentsSpilledInTheTransactionAreFoundWholeAfterTheCommit) {
  testsupport::TempFolder temp;
  const std::string package = temp.Join("Spill.qvindex");
  PathComparator comparator;
  const int documents = 5;
  {
    std::unique_ptr<Quorval> engine = OpenTwoShards(package, comparator);
    for (int d = 0; d < documents; ++d)
      ASSERT_EQ(AddWithRecord(*engine, "/large/" + std::to_string(d), LargeText(d)), d + 1);
    engine->Commit();
  }
  std::unique_ptr<Quorval> engine = OpenTwoShards(package, comparator);
  QuorvalStatistics s;
  engine->GetStatistics(s);
  EXPECT_EQ(s.documents, documents);
  for (int d = 0; d < documents; ++d) {
    SCOPED_TRACE("document " + std::to_string(d));
    const int base = d * 100000;
    // The first and last words (postings spilled early), a phrase (positions) and the text.
    EXPECT_EQ(SearchIDs(*engine, Word(base)), std::vector<int32_t>{d + 1});
    EXPECT_EQ(SearchIDs(*engine, Word(base + kLargeWords - 1)), std::vector<int32_t>{d + 1});
    const std::u16string phrase = Word(base + 7000) + u" " + Word(base + 7001);
    EXPECT_EQ(SearchIDs(*engine, Quoted(phrase)), std::vector<int32_t>{d + 1});
    const std::u16string wrongOrder = Word(base + 7001) + u" " + Word(base + 7000);
    EXPECT_TRUE(SearchIDs(*engine, Quoted(wrongOrder)).empty());
    EXPECT_EQ(engine->GetStoredFields({d + 1}, Quorval::kContent, Quorval::kContent).at(0),
              LargeText(d));
  }
}
