/*
 * Runs the same checks over each compression method: round trips, the output limit, damaged input
 * and streaming into a sink. The parameter is the method number, handed both to CDataCompressor,
 * whose one object is used for many documents, and to the static calls of
 * CDataCompressionServices. Raw storage takes part as a method but is let off the checks that need
 * a real format.
 */
#include "bedrock/CDataCompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "bedrock/CDataCompressionServices.h"

namespace {

// The fixed seed gives the same bytes on each run. Text uses eight letters, about 3 bits of
// content per byte, and so packs well; the other kind is random bytes that hardly shrink.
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
  // The second pass runs on contexts that have already handled each input, so state left over from
  // an earlier document would show up here.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& input : inputs) {
      std::string packed, unpacked;
      compressor.Compress(GetParam(), input.data(), input.size(), packed);
      // The limit equals the exact size, so it is inclusive; for the empty input it is 0.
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
  // One byte less than needed must fail rather than return a shortened text as if it were whole.
  EXPECT_FALSE(CDataCompressionServices::Decompress(GetParam(), packed, out, input.size() - 1));
  EXPECT_LE(out.size(), input.size());
}

TEST_P(CompressionMethod, DamagedInputIsRefused) {
  if (GetParam() == CDataCompressor::kNone) GTEST_SKIP() << "nothing to check in raw data";
  std::string input = Sample(20000, 3, true);
  std::string packed = CDataCompressionServices::Compress(GetParam(), input);
  std::string flipped = packed;
  // XOR with a non-zero value always changes the byte, whatever it was.
  flipped[flipped.size() / 2] ^= 0x55;
  std::string truncated = packed.substr(0, packed.size() - 5);
  // A complete stream followed by extra bytes is refused as well, so the packed length must be
  // exact.
  std::string trailing = packed + "extra";
  for (const std::string* bad : {&flipped, &truncated, &trailing}) {
    std::string out;
    EXPECT_FALSE(CDataCompressionServices::Decompress(GetParam(), *bad, out, 1 << 20));
  }
}

TEST_P(CompressionMethod, StreamingOutputComesInPiecesAndStopsWhenTheSinkDoes) {
  // 8 MB of one letter: a few KB once packed, inflated piece by piece, never whole.
  const std::string input(8 << 20, 'b');
  const std::string packed = CDataCompressionServices::Compress(GetParam(), input);
  struct Counting : CDataCompressor::Sink {
    // With stopAfter at SIZE_MAX the sink never asks to stop.
    size_t total = 0, largest = 0, stopAfter = SIZE_MAX;
    bool Take(const char* data, size_t length) override {
      for (size_t i = 0; i < length; ++i) EXPECT_EQ(data[i], 'b');
      total += length;
      largest = std::max(largest, length);
      return total < stopAfter;
    }
  };
  CDataCompressor compressor;
  Counting all;
  ASSERT_TRUE(compressor.Decompress(GetParam(), packed.data(), packed.size(), all, input.size()));
  EXPECT_EQ(all.total, input.size());
  // Pieces hold at most 256 KB. Raw data is exempt, as there is nothing to inflate piece by piece.
  if (GetParam() != CDataCompressor::kNone) { EXPECT_LE(all.largest, size_t(256) << 10); }
  Counting stopping;
  stopping.stopAfter = 1 << 20;
  // A sink that stops makes the call return false, just as damaged input does.
  EXPECT_FALSE(
      compressor.Decompress(GetParam(), packed.data(), packed.size(), stopping, input.size()));
  // The sink refuses once it has 1 MB; with pieces of up to 256 KB the total stays near 1.25 MB,
  // well below the limit of 2 MB.
  if (GetParam() != CDataCompressor::kNone) { EXPECT_LT(stopping.total, size_t(2) << 20); }
  // The compressor is still good for the next document.
  Counting again;
  EXPECT_TRUE(compressor.Decompress(GetParam(), packed.data(), packed.size(), again, input.size()));
}

INSTANTIATE_TEST_SUITE_P(Methods, CompressionMethod,
                         ::testing::Values(CDataCompressor::kNone, CDataCompressor::kBZip2,
                                           CDataCompressor::kZstd, CDataCompressor::kLZMA2),
                         [](const auto& info) {
                           // Names each instance after its method, so a failure shows the method
                           // instead of an index.
                           return std::string(CDataCompressionServices::MethodName(info.param));
                         });

TEST(CDataCompressor, UnknownMethod) {
  CDataCompressor compressor;
  std::string out;
  // An unknown method throws when compressing but is only a false result when decompressing, where
  // the number may come from stored data.
  EXPECT_THROW(compressor.Compress(9, "a", 1, out), std::exception);
  EXPECT_FALSE(compressor.Decompress(9, "a", 1, out, 10));
}

}  // namespace
