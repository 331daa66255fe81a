// The statistics' count of distinct words: on an index large enough that the walk is taken
// off the engine's thread after a commit, the figure still arrives and is the one an open
// counts from scratch; the words that a later commit adds are counted too.
#include "QuorvalTestRecords.h"

#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace quorvaltest;

namespace {

// A word of letters only, the same for the same number and no other.
std::u16string Word(int n) {
  std::u16string word = u"w";
  for (int k = 0; k < 5; ++k, n /= 26) word += char16_t(u'a' + n % 26);
  return word;
}

// `count` documents of 40 words each that no other document holds.
void AddDocuments(Quorval& engine, int first, int count) {
  for (int d = first; d < first + count; ++d) {
    std::u16string text;
    for (int w = 0; w < 40; ++w) text += Word(d * 40 + w) + u" ";
    AddWithRecord(engine, "/words/" + std::to_string(d), text);
  }
}

QuorvalStatistics Stats(Quorval& engine) {
  QuorvalStatistics s;
  engine.GetStatistics(s);
  return s;
}

// Commits (of nothing) until the statistics' figure moves from `before`, for at most a
// minute: the counter's figure comes after a commit, and only once a count is due again.
int64_t CountAfterCommits(Quorval& engine, int64_t before) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int64_t words = Stats(engine).distinctWords;
  while (words == before && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    engine.Commit();
    words = Stats(engine).distinctWords;
  }
  return words;
}

}  // namespace

TEST(QuorvalWordCount, ALargeIndexCountsItsWordsAfterTheCommitsThatAddThem) {
  testsupport::TempFolder temp;
  const std::string package = temp.Join("Words.qvindex");
  PathComparator comparator;
  auto engine = std::unique_ptr<Quorval>(Quorval::New());
  Open(*engine, package, comparator);
  AddDocuments(*engine, 0, 1500);  // 60,000 words of their own
  engine->Commit();
  engine->Close();

  // What an open counts on the engine's thread is the reference.
  engine.reset(Quorval::New());
  Open(*engine, package, comparator);
  const int64_t opened = Stats(*engine).distinctWords;
  EXPECT_GE(opened, 60000);

  AddDocuments(*engine, 1500, 100);
  engine->Commit();
  // One commit added them all: the first figure that moves is the whole count.
  const int64_t counted = CountAfterCommits(*engine, opened);
  EXPECT_GE(counted, opened + 4000);
  engine->Close();

  engine.reset(Quorval::New());
  Open(*engine, package, comparator);
  EXPECT_EQ(Stats(*engine).distinctWords, counted);
}
