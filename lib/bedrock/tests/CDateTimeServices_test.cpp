/*
 * Checks the date and time services against the system clock and a few fixed instants. One test
 * compares the second, microsecond and monotonic readings, the parameterised one carries an
 * instant to text, back again and through its calendar fields, and the others cover refused text
 * and log stamps. The debug offset is set through a static method and outlasts the test that sets
 * it, so that test has to put it back to 0.
 */
#include "bedrock/CDateTimeServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

CDateTimeServices& Time() { return CDateTimeServices::GetDateTimeServices(); }

TEST(CDateTimeServices, ClocksAgree) {
  int64_t seconds = Time().GetCurrentTime();
  // Read after the seconds, so the second may turn over between the two calls; hence the tolerance
  // of 1 below.
  int64_t micro = Time().GetCurrentMicroTime();
  EXPECT_GT(seconds, 1700000000);
  EXPECT_LE(std::llabs(micro / 1000000 - seconds), 1);
  // Kept in a variable because C++ does not fix the order in which a call's arguments are
  // evaluated.
  int64_t a = Time().GetMonotonicMicroTime();
  EXPECT_LE(a, Time().GetMonotonicMicroTime());
}

// The clocks are the system's: no variable of the environment shifts them, and the debug
// offset (what the application adds to the dates it shows) stays within its bound.
TEST(CDateTimeServices, ClocksIgnoreTheEnvironmentAndTheOffsetIsBounded) {
  ::setenv("QUORVAL_DEBUG_TIME_OFFSET", "9223372036854775807", 1);
  const int64_t before = std::time(nullptr);
  EXPECT_LE(std::llabs(Time().GetCurrentTime() - before), 2);
  EXPECT_LE(std::llabs(Time().GetCurrentMicroTime() / 1000000 - before), 2);
  EXPECT_EQ(CDateTimeServices::GetDebugTimeOffsetSeconds(), 0);
  ::unsetenv("QUORVAL_DEBUG_TIME_OFFSET");

  struct Row {
    int64_t given, kept;
  } rows[] = {{3600, 3600},
              {-86400, -86400},
              {INT64_MAX, CDateTimeServices::kMaxDebugTimeOffset},
              {INT64_MIN, -CDateTimeServices::kMaxDebugTimeOffset}};
  // Offsets within the bound are kept as given; the extremes of int64_t are clamped to it, sign
  // included. None of them may move GetCurrentTime.
  for (const Row& row : rows) {
    CDateTimeServices::SetDebugTimeOffsetSeconds(row.given);
    EXPECT_EQ(CDateTimeServices::GetDebugTimeOffsetSeconds(), row.kept);
    EXPECT_LE(std::llabs(Time().GetCurrentTime() - std::time(nullptr)), 2);
  }
  CDateTimeServices::SetDebugTimeOffsetSeconds(0);
}

struct TimeCase {
  int64_t seconds;
  const char* iso;
  const char* banner;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.iso; }

class TimeForms : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeForms, FormatAndParse) {
  const TimeCase& c = GetParam();
  EXPECT_EQ(Time().FormatISO8601(c.seconds), c.iso);
  EXPECT_EQ(Time().FormatBannerUTC(c.seconds), c.banner);
  int64_t parsed = 0;
  ASSERT_TRUE(Time().ParseISO8601(c.iso, parsed));
  EXPECT_EQ(parsed, c.seconds);
  CDateTimeServices::Fields f = Time().SplitUTC(c.seconds);
  EXPECT_EQ(Time().MakeUTC(f), c.seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Times, TimeForms,
    ::testing::Values(TimeCase{0, "1970-01-01T00:00:00Z", "1970/01/01, 00:00:00 UTC"},
                      TimeCase{951782400, "2000-02-29T00:00:00Z", "2000/02/29, 00:00:00 UTC"},
                      TimeCase{1798232738, "2026-12-25T21:05:38Z", "2026/12/25, 21:05:38 UTC"},
                      TimeCase{-1, "1969-12-31T23:59:59Z", "1969/12/31, 23:59:59 UTC"}));

TEST(CDateTimeServices, ParseRefusesDamagedText) {
  const char* bad[] = {"", "2026-12-25", "2026-13-01T00:00:00Z", "2026-12-25T21:05:38",
                       "2026-12-25T21:05:38Zjunk", "2026-12-25 21:05:38Z", "garbage"};
  for (const char* text : bad) {
    // The 7 is a marker: a refused text must leave the caller's variable untouched.
    int64_t seconds = 7;
    EXPECT_FALSE(Time().ParseISO8601(text, seconds)) << text;
    EXPECT_EQ(seconds, 7) << text;
  }
  int64_t seconds = 0;
  ASSERT_TRUE(Time().ParseISO8601("2026-12-25T23:05:38.250+02:00", seconds));
  // 23:05:38 at +02:00 is 21:05:38 UTC, and the quarter of a second is dropped.
  EXPECT_EQ(seconds, 1798232738);
}

TEST(CDateTimeServices, LogTimeGranularity) {
  int64_t micro = 1798232738LL * 1000000 + 123456;
  EXPECT_EQ(Time().FormatLogTime(micro, 0).size(), 19u);
  std::string ms = Time().FormatLogTime(micro, 3);
  EXPECT_EQ(ms.substr(19), ".123");
  EXPECT_EQ(Time().FormatLogTime(micro, 6).substr(19), ".123456");
  // One microsecond before the epoch is 23:59:59.999999 of the day before: the split rounds down,
  // where rounding towards zero would give second 0.
  EXPECT_EQ(Time().SplitMicroUTC(-1).second, 59);
  EXPECT_EQ(Time().SplitMicroUTC(-1).microsecond, 999999);
}

}  // namespace
