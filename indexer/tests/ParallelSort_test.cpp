// The parallel sort of document IDs: the chunk plan, the merge plan, and results equal to
// a plain sort for the kinds of lists pruning meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pipeline/ParallelSort.h"

namespace {

using Ids = std::vector<int32_t>;
using It = Ids::iterator;
// Named once so that the merge lambdas in both parameterized tests can spell its type as
// decltype(sLess).
auto sLess = [](const int32_t& a, const int32_t& b) { return a < b; };

enum class Fill { Random, FewValues, AllEqual, Ascending, Descending };

// The same n, fill and seed give the same list on every run. Random casts raw 32-bit generator
// output, so about half the IDs are negative; FewValues yields only 0, 1 and 2; Descending counts
// from n down to 1.
Ids MakeIds(std::size_t n, Fill fill, unsigned seed) {
  std::mt19937 gen(seed);
  Ids ids(n);
  for (std::size_t i = 0; i < n; ++i) {
    switch (fill) {
      case Fill::Random: ids[i] = static_cast<int32_t>(gen()); break;
      case Fill::FewValues: ids[i] = static_cast<int32_t>(gen() % 3); break;
      case Fill::AllEqual: ids[i] = 7; break;
      case Fill::Ascending: ids[i] = static_cast<int32_t>(i); break;
      case Fill::Descending: ids[i] = static_cast<int32_t>(n - i); break;
    }
  }
  return ids;
}

// One row of the sort test. The hardware count is passed in instead of read from the machine, so
// the expected chunk plan holds wherever the test runs.
struct SortCase {
  const char* name;
  std::size_t n;
  Fill fill;
  int threads;             // requested
  unsigned hardware;       // reported by the "system"; 0 = unknown
  int expectedChunks;      // 0: sorted sequentially, the merge is not called
  // Handed through to the sort. Equal integers can't be told apart, so a plain std::sort result is
  // the right expectation for both values.
  bool stable;
};

// Short lists get fewer chunks than threads: 5000 IDs on eight threads would make chunks of 625,
// and the row expects four of 1250. With 2500 IDs on three threads (833 each) no split is expected
// at all.
const SortCase kSortCases[] = {
    {"Empty", 0, Fill::Random, 8, 8, 0, false},
    {"One", 1, Fill::Random, 8, 8, 0, false},
    {"FiveThousandOnEightThreads", 5000, Fill::Random, 8, 8, 4, false},
    {"TwentyFiveHundredOnThreeThreads", 2500, Fill::Random, 3, 3, 0, false},
    {"RequestCappedAtHardware", 100000, Fill::Random, 64, 4, 4, false},
    {"ZeroMeansAllHardware", 100000, Fill::Random, 0, 6, 6, false},
    {"UnknownHardwareKeepsRequest", 100000, Fill::Random, 5, 0, 5, false},
    {"OddLengthLastChunkLonger", 10007, Fill::Random, 3, 3, 3, false},
    {"ManyEqualIds", 200000, Fill::FewValues, 8, 8, 8, false},
    {"AllEqualIds", 50000, Fill::AllEqual, 8, 8, 8, false},
    {"AlreadySorted", 50000, Fill::Ascending, 8, 8, 8, false},
    {"Reversed", 50000, Fill::Descending, 8, 8, 8, false},
    {"StableChunks", 50000, Fill::FewValues, 4, 4, 4, true},
    {"MillionRandomIds", 1000000, Fill::Random, 0, 8, 8, false},
};

class ParallelSortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(ParallelSortTest, ChunkPlanAndResultEqualPlainSort) {
  const SortCase& c = GetParam();
  Ids ids = MakeIds(c.n, c.fill, 1234);
  Ids expected = ids;
  std::sort(expected.begin(), expected.end());

  int mergeCalls = 0;
  std::vector<std::ptrdiff_t> chunkLengths;
  // Stands between the sort and the real merge to see the chunk plan. It must record lengths and
  // order before delegating, because the merge rewrites the same storage in place.
  auto merge = [&](const SortRanges<It>& ranges, decltype(sLess) comp, int threads) {
    ++mergeCalls;
    // The sort hands the merge as many threads as it made chunks, not the number requested.
    EXPECT_EQ(threads, static_cast<int>(ranges.size()));
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      chunkLengths.push_back(ranges[i].second - ranges[i].first);
      // Each chunk must arrive already sorted; the merge only interleaves ranges.
      EXPECT_TRUE(std::is_sorted(ranges[i].first, ranges[i].second)) << "chunk " << i;
      if (i > 0) {
        EXPECT_EQ(ranges[i - 1].second, ranges[i].first) << "chunks must be adjacent";
      }
    }
    // Finishes the job in place, so the final comparison covers chunk sorting and merging
    // together.
    parallel_inplace_recursive_multi_merge(ranges, comp, threads, c.hardware);
  };
  generic_parallel_flexible_sort(merge, c.stable, ids.begin(), ids.end(), sLess, c.threads,
                                 c.hardware);

  if (c.expectedChunks == 0) {
    EXPECT_EQ(mergeCalls, 0);
  } else {
    // Fatal assertions, since the checks below index chunkLengths and call back(), which need a
    // filled vector.
    ASSERT_EQ(mergeCalls, 1);
    ASSERT_EQ(chunkLengths.size(), static_cast<std::size_t>(c.expectedChunks));
    // Integer division, with the remainder going to the last chunk: 10007 IDs in three chunks give
    // 3335, 3335 and 10007 - 2 * 3335 = 3337. The branch above keeps a zero count out of the
    // divisor.
    const std::ptrdiff_t chunk = static_cast<std::ptrdiff_t>(c.n) / c.expectedChunks;
    for (std::size_t i = 0; i + 1 < chunkLengths.size(); ++i) EXPECT_EQ(chunkLengths[i], chunk);
    EXPECT_EQ(chunkLengths.back(), static_cast<std::ptrdiff_t>(c.n) - chunk * (c.expectedChunks - 1));
  }
  EXPECT_EQ(ids, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParallelSortTest, ::testing::ValuesIn(kSortCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The merge: how many jobs it runs for given range lengths, and that the jobs' outputs
// concatenate to the sorted whole (equal elements at a cut included).
struct MergeCase {
  const char* name;
  std::vector<std::size_t> lengths;
  Fill fill;
  int threads;
  unsigned hardware;
  int expectedJobs;  // 1: one sequential merge of all ranges
};

// Job counts drop when ranges are short. Three ranges of 3000 on four threads expect two jobs, and
// a second range of three elements expects two although the first holds 200000; with one element
// there, everything is merged in one job.
const MergeCase kMergeCases[] = {
    {"FourChunksOf1250AreSequential", {1250, 1250, 1250, 1250}, Fill::Random, 4, 4, 1},
    {"RangesOf5000KeepFourJobs", {5000, 5000, 5000, 5000}, Fill::Random, 4, 4, 4},
    {"RangesOf3000HalveToTwo", {3000, 3000, 3000}, Fill::Random, 4, 4, 2},
    {"LargeRangesUseAllThreads", {150000, 150000, 150000}, Fill::Random, 8, 8, 8},
    {"LargeRangesOfEqualIds", {150000, 150000, 150000}, Fill::FewValues, 8, 8, 8},
    {"ShortSecondRangeFewerJobs", {200000, 3}, Fill::Random, 8, 8, 2},
    {"OneElementSecondRangeIsSequential", {200000, 1}, Fill::Random, 8, 8, 1},
    {"SingleThread", {5000, 5000}, Fill::Random, 1, 8, 1},
};

class ParallelMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(ParallelMergeTest, JobPlanAndSortedOutput) {
  const MergeCase& c = GetParam();
  std::vector<Ids> inputs;
  unsigned seed = 1;
  for (std::size_t len : c.lengths) {
    // A new seed for each range, so random ranges of equal length don't hold the same IDs.
    inputs.push_back(MakeIds(len, c.fill, seed++));
    std::sort(inputs.back().begin(), inputs.back().end());
  }
  // Holds iterators into inputs, so the vectors there must stay unchanged until the merge is done.
  SortRanges<It> ranges;
  Ids expected;
  for (auto& in : inputs) {
    ranges.emplace_back(in.begin(), in.end());
    expected.insert(expected.end(), in.begin(), in.end());
  }
  std::sort(expected.begin(), expected.end());

  // Atomic because jobs may run on several threads at once.
  std::atomic<int> jobs{0};
  // Wraps the sequential merge that each job runs on its share of the ranges, and returns that
  // merge's end pointer unchanged.
  auto counting = [&](const SortRanges<It>& parts, int32_t* out, decltype(sLess) comp) {
    ++jobs;
    return recursive_multi_merge(parts, out, comp);
  };
  // In the FewValues row -1 can't be an input ID, so a slot that no job wrote would show up in the
  // comparison.
  Ids out(expected.size(), -1);
  int32_t* end = parallel_generic_multi_merge(counting, ranges, out.data(), sLess, c.threads,
                                              c.hardware);
  EXPECT_EQ(end, out.data() + out.size());
  EXPECT_EQ(jobs.load(), c.expectedJobs);
  EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParallelMergeTest, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Equal keys: the two-way merge takes the first range's element first, and the k-way merge
// keeps the order of the ranges.
TEST(RecursiveMultiMerge, EqualKeysComeFromEarlierRangesFirst) {
  // The origin range travels with the key but is ignored by byKey, which makes the order of equal
  // keys visible.
  struct Item { int key; int from; };
  std::vector<std::vector<Item>> inputs = {
      {{1, 0}, {2, 0}}, {{1, 1}, {2, 1}}, {{1, 2}}, {{0, 3}, {2, 3}}};
  using ItemIt = std::vector<Item>::iterator;
  SortRanges<ItemIt> ranges;
  for (auto& in : inputs) ranges.emplace_back(in.begin(), in.end());
  // Room for all elements of the four ranges: 2 + 2 + 1 + 2.
  std::vector<Item> out(7);
  auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
  recursive_multi_merge(ranges, out.data(), byKey);
  // Key 2 occurs in ranges 0, 1 and 3 and must come out in that order. Range 3 still supplies the
  // first element, because its key 0 is the smallest.
  const std::vector<std::pair<int, int>> expected = {{0, 3}, {1, 0}, {1, 1}, {1, 2},
                                                     {2, 0}, {2, 1}, {2, 3}};
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].key, expected[i].first) << i;
    EXPECT_EQ(out[i].from, expected[i].second) << i;
  }
}

// Covers the entry point that takes only the two iterators, on about 100000 copies of each of
// three values.
TEST(ParallelSortAscending, SortsLikeStdSort) {
  Ids ids = MakeIds(300000, Fill::FewValues, 99);
  Ids expected = ids;
  std::sort(expected.begin(), expected.end());
  ParallelSortAscending(ids.begin(), ids.end());
  EXPECT_EQ(ids, expected);
}

}  // namespace
