// Pruning arithmetic at the end of an update, the free-space margin and the content phase.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pipeline/PruneSets.h"

namespace {

using Ids = std::vector<int32_t>;

// The redundant count is the seen entries minus the kept ones, so it covers repeats as well as
// deleted IDs. For seen {4, 1, 9, 7} and deleted {1, 7, 8}, 4 and 9 stay and two are redundant; 8
// was never seen and changes nothing.
struct KeepCase {
  const char* name;
  Ids seen, deleted, keep;
  std::size_t redundant;
};

const KeepCase kKeepCases[] = {
    {"NothingSeen", {}, {1, 2}, {}, 0},
    {"AllKept", {3, 1, 2}, {}, {1, 2, 3}, 0},
    {"DuplicatesCountAsRedundant", {5, 5, 1, 5}, {}, {1, 5}, 2},
    {"DeletedAreNotKept", {4, 1, 9, 7}, {1, 7, 8}, {4, 9}, 2},
    {"NegativeAndLargeIds", {2147483647, -3, 0}, {0}, {-3, 2147483647}, 1},
};

class KeepSetTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepSetTest, SeenMinusDeleted) {
  // A modifiable copy; the seen count is therefore compared with GetParam(), which the call can't
  // alter.
  KeepCase c = GetParam();
  const PruneKeepSet k = ComputeKeepSet(c.seen, c.deleted);
  EXPECT_EQ(k.keep, c.keep);
  EXPECT_EQ(k.seenCount, GetParam().seen.size());
  EXPECT_EQ(k.Redundant(), c.redundant);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepSetTest, ::testing::ValuesIn(kKeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeepSet, LargeShuffledListWithRepeats) {
  Ids seen, deleted;
  // 7919 shares no factor with 100000, so each run of 100000 steps hits every ID once, in
  // scattered order. The 64-bit counter matters: 299999 * 7919 exceeds the int32_t range.
  for (int64_t i = 0; i < 300000; ++i) seen.push_back(int32_t((i * 7919) % 100000));  // each 3 times
  for (int32_t i = 0; i < 100000; i += 10) deleted.push_back(i);
  const PruneKeepSet k = ComputeKeepSet(seen, deleted);
  EXPECT_EQ(k.keep.size(), 90000u);
  // 300000 seen minus 90000 kept: 30000 entries of deleted IDs and 180000 repeats of kept ones.
  EXPECT_EQ(k.Redundant(), 210000u);
  EXPECT_TRUE(std::is_sorted(k.keep.begin(), k.keep.end()));
  for (int32_t id : k.keep) ASSERT_NE(id % 10, 0);
}

// Orphans come out sorted and without repeats, so {4, 2, 2} with nothing kept gives {2, 4}. Kept
// IDs that are not at the path have no effect.
struct OrphanCase {
  const char* name;
  Ids atPath, keep, orphans;
};

const OrphanCase kOrphanCases[] = {
    {"NoneUnderPath", {}, {1, 2}, {}},
    {"AllStillThere", {2, 1}, {1, 2, 3}, {}},
    {"VanishedFile", {8, 3, 5}, {3, 8}, {5}},
    {"WholeFolderGone", {4, 2, 2}, {}, {2, 4}},
};

class OrphansTest : public ::testing::TestWithParam<OrphanCase> {};

TEST_P(OrphansTest, AtPathMinusKeep) {
  OrphanCase c = GetParam();
  EXPECT_EQ(ComputeOrphans(c.atPath, c.keep), c.orphans);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrphansTest, ::testing::ValuesIn(kOrphanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiskSpaceNeeded, ThreeOrTenTimesTheIndexCapped) {
  // Off the user's volume the need is three times the size, up to 100 MB; on it, ten times, up to
  // 1 GB. So 20 MB needs 60 or 200 MB. For the last two sizes the product doesn't fit in 64 bits,
  // and the cap must still come out.
  struct { uint64_t size; bool same; uint64_t needed; } cases[] = {
      {0, false, 0},
      {20000000, false, 60000000},
      {20000000, true, 200000000},
      {100000000, false, 100000000},
      {100000000, true, 1000000000},
      {UINT64_MAX, false, 100000000},  // no overflow
      {UINT64_MAX / 3 + 1, true, 1000000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DiskSpaceNeeded(c.size, c.same), c.needed) << c.size << " same=" << c.same;
  }
  // 250 MB free with a 100 MB index: enough elsewhere, short on the user's volume.
  EXPECT_FALSE(250000000ULL < DiskSpaceNeeded(100000000, false));
  EXPECT_TRUE(250000000ULL < DiskSpaceNeeded(100000000, true));
}

TEST(NeedsContentPhase, OnlyAfterUnabortedNamesPhaseWithContentTypes) {
  // The rows that fail on phase or abort have all type bits set, so the types can't be what makes
  // them false. In phase 1, 0x400 alone or only the top twelve bits don't call for a content
  // phase.
  struct { int32_t phase; bool aborted; uint32_t types; bool expected; } cases[] = {
      {1, false, 0x1, true},      {1, false, 0x80000, true}, {1, false, 0x400, false},     {1, false, 0x4000, true},
      {1, false, 0x0, false},     {1, false, 0xFFF00000u, false}, {1, true, 0xFFFFFFFFu, false},
      {0, false, 0xFFFFFFFFu, false}, {2, false, 0xFFFFFFFFu, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NeedsContentPhase(c.phase, c.aborted, c.types), c.expected)
        << c.phase << " " << c.aborted << " 0x" << std::hex << c.types;
  }
}

}  // namespace
