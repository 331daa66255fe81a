/*
 * Checks the shared random source: byte strings of a wanted length, whole numbers below a bound,
 * and doubles from 0 up to but not including 1. A length or bound of zero is allowed and gives an
 * empty string or 0.
 */
#include "bedrock/CRandomServices.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

CRandomServices& Random() { return CRandomServices::GetRandomServices(); }

TEST(CRandomServices, BytesDiffer) {
  Random().Setup();
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) seen.insert(Random().GetRandomBytes(16));
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(Random().GetRandomBytes(0), "");
}

TEST(CRandomServices, BoundedNumbersCoverTheirRange) {
  for (uint32_t bound : {1u, 2u, 7u, 1000u}) {
    std::vector<int> hits(bound, 0);
    // Bound 7 gets 1600 draws, about 228 per value.
    for (uint32_t i = 0; i < bound * 200 + 200; ++i) {
      uint32_t value = Random().GetRandomBelow(bound);
      ASSERT_LT(value, bound);
      ++hits[value];
    }
    for (uint32_t v = 0; v < bound && bound <= 7; ++v) EXPECT_GT(hits[v], 0) << bound;
  }
  EXPECT_EQ(Random().GetRandomBelow(0), 0u);
  for (int i = 0; i < 1000; ++i) {
    double d = Random().GetRandomDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
}

}  // namespace
