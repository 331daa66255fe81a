/*
 * Runs the same tests over memblock and amortizedmemblock, since both must keep the same bytes and
 * differ only in capacity. A separate test then checks the two growth rules.
 */
#include "toolbelt/memblock.h"

#include <gtest/gtest.h>

#include "toolbelt/amortizedmemblock.h"

namespace {

template <typename Block>
class Blocks : public ::testing::Test {};
using BlockTypes = ::testing::Types<memblock, amortizedmemblock>;
TYPED_TEST_SUITE(Blocks, BlockTypes);

TYPED_TEST(Blocks, AppendGrowKeepsBytes) {
  TypeParam block;
  EXPECT_TRUE(block.empty());
  block.append("hello ");
  block.append("world", 5);
  EXPECT_EQ(block.view(), "hello world");
  block.resize(13);
  EXPECT_EQ(block.data()[11], 0);
  EXPECT_EQ(block.data()[12], 0);
  block.resize(5);
  EXPECT_EQ(block.view(), "hello");
  block.erase_front(2);
  EXPECT_EQ(block.view(), "llo");
  // Asking for more than the three bytes left empties the block.
  block.erase_front(10);
  EXPECT_TRUE(block.empty());
}

TYPED_TEST(Blocks, AppendingItselfIsSafe) {
  TypeParam block;
  block.append("abc");
  // Each round doubles the block, 3 bytes to 12288. In rounds that reallocate, the source lies in
  // the memory being replaced.
  for (int i = 0; i < 12; ++i) block.append(block.data(), block.size());  // 3 * 4096 bytes
  ASSERT_EQ(block.size(), 3u * 4096);
  for (size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block.chars()[i], "abc"[i % 3]) << i;
}

TYPED_TEST(Blocks, CopiesAndMovesAreIndependent) {
  TypeParam block("data", 4);
  TypeParam copy(block);
  copy.append("!");
  EXPECT_EQ(block.view(), "data");
  EXPECT_EQ(copy.view(), "data!");
  TypeParam moved(std::move(copy));
  EXPECT_EQ(moved.view(), "data!");
  EXPECT_EQ(copy.size(), 0u);  // NOLINT: a moved-from block is empty
  block = moved;
  EXPECT_TRUE(block == moved);
}

TEST(amortizedmemblock, GrowsGeometrically) {
  amortizedmemblock block;
  int reallocations = 0;
  size_t capacity = block.capacity();
  for (int i = 0; i < 100000; ++i) {
    block.append("x", 1);
    if (block.capacity() != capacity) {
      ++reallocations;
      capacity = block.capacity();
    }
  }
  // Capacity goes 256, 384, 576 and so on by half, passing 100000 at the 16th allocation; growing
  // to the exact size would take 100000.
  EXPECT_LT(reallocations, 30);
  memblock exact;
  exact.append("12345", 5);
  EXPECT_EQ(exact.capacity(), 5u);
}

}  // namespace
