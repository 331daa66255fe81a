#include "bedrock/CDataCompressor.h"

#include <gtest/gtest.h>

#include <random>

#include "bedrock/CDataCompressionServices.h"

namespace {

std::string Sample(size_t size, unsigned seed, bool text) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (char& c : s) c = text ? char('a' + random() % 8) : char(random());
  return s;
}

class CompressionMethod : public ::testing::TestWithParam<int> {};

TEST_P(CompressionMethod, RoundTripsAndReusesItsContexts) {
  CDataCompressor compressor;
  const std::string inputs[] = {"", "x", Sample(100000, 1, true), Sample(50000, 2, false),
                                std::string(3 << 20, 'q')};
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& input : inputs) {
      std::string packed, unpacked;
      compressor.Compress(GetParam(), input.data(), input.size(), packed);
      ASSERT_TRUE(compressor.Decompress(GetParam(), packed.data(), packed.size(), unpacked,
                                        input.size()));
      EXPECT_TRUE(unpacked == input) << "size " << input.size();
    }
  }
}

TEST_P(CompressionMethod, OutputBoundIsHeld) {
  std::string input = std::string(1 << 20, 'z');
  std::string packed = CDataCompressionServices::Compress(GetParam(), input);
  std::string out;
  EXPECT_FALSE(CDataCompressionServices::Decompress(GetParam(), packed, out, input.size() - 1));
  EXPECT_LE(out.size(), input.size());
}

TEST_P(CompressionMethod, DamagedInputIsRefused) {
  if (GetParam() == CDataCompressor::kNone) GTEST_SKIP() << "nothing to check in raw data";
  std::string input = Sample(20000, 3, true);
  std::string packed = CDataCompressionServices::Compress(GetParam(), input);
  std::string flipped = packed;
  flipped[flipped.size() / 2] ^= 0x55;
  std::string truncated = packed.substr(0, packed.size() - 5);
  std::string trailing = packed + "extra";
  for (const std::string* bad : {&flipped, &truncated, &trailing}) {
    std::string out;
    EXPECT_FALSE(CDataCompressionServices::Decompress(GetParam(), *bad, out, 1 << 20));
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, CompressionMethod,
                         ::testing::Values(CDataCompressor::kNone, CDataCompressor::kBZip2,
                                           CDataCompressor::kZstd, CDataCompressor::kLZMA2),
                         [](const auto& info) {
                           return std::string(CDataCompressionServices::MethodName(info.param));
                         });

TEST(CDataCompressor, UnknownMethod) {
  CDataCompressor compressor;
  std::string out;
  EXPECT_THROW(compressor.Compress(9, "a", 1, out), std::exception);
  EXPECT_FALSE(compressor.Decompress(9, "a", 1, out, 10));
}

}  // namespace
