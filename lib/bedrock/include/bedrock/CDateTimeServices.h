// CDateTimeServices: clocks, calendar fields and the text forms of times.
//
// One object per process (GetDateTimeServices); stateless, safe for concurrent access.
// Times are signed 64-bit counts since 1970-01-01 00:00:00 UTC: seconds for dates (file
// dates, "Config" times, boot time), microseconds for GetCurrentMicroTime.
#pragma once

#include <cstdint>
#include <string>

class CDateTimeServices {
public:
  struct Fields {
    int year = 1970;
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 = Sunday
    int microsecond = 0;
  };

  static CDateTimeServices& GetDateTimeServices();

  // Wall-clock time, as the system clock gives it.
  int64_t GetCurrentTime() const;       // seconds
  int64_t GetCurrentMicroTime() const;  // microseconds
  // A clock that never goes back, for measuring elapsed time (microseconds, any origin).
  int64_t GetMonotonicMicroTime() const;

  // The debug time offset: a whole number of seconds by which the application shifts the
  // dates it shows as "now" (never the clocks above, never read from the environment). 0
  // unless set in this process; SetDebugTimeOffsetSeconds clamps to ±kMaxDebugTimeOffset,
  // so that no shifted date overflows. Any thread.
  static constexpr int64_t kMaxDebugTimeOffset = 100LL * 366 * 24 * 3600;  // about a century
  static int64_t GetDebugTimeOffsetSeconds();
  static void SetDebugTimeOffsetSeconds(int64_t seconds);

  // Calendar fields of a time in seconds (with `microseconds`, of a time in µs).
  Fields SplitUTC(int64_t seconds) const;
  Fields SplitLocal(int64_t seconds) const;
  Fields SplitMicroUTC(int64_t microseconds) const;
  Fields SplitMicroLocal(int64_t microseconds) const;
  // The time in seconds of UTC calendar fields (weekday and microsecond ignored).
  int64_t MakeUTC(const Fields& fields) const;
  // The time in seconds of local calendar fields (weekday and microsecond ignored; a time
  // that a clock change skips or repeats is resolved as the C library does).
  int64_t MakeLocal(const Fields& fields) const;

  // "2026/12/21, 21:05:38 UTC", the start banner's form of the boot time.
  std::string FormatBannerUTC(int64_t seconds) const;
  // ISO 8601 in UTC, "2026-12-21T21:05:38Z": the text form of dates in XML.
  std::string FormatISO8601(int64_t seconds) const;
  // Parses what FormatISO8601 writes (also with a fraction, or "+hh:mm"/"-hh:mm" in place
  // of "Z"); false for anything else, `seconds` then untouched.
  bool ParseISO8601(const std::string& text, int64_t& seconds) const;
  // The log form of a time in microseconds, local time: "2026-12-21 21:05:38" and, with
  // `granularity` 1 to 6, that many digits of the second's fraction (3: ".123").
  std::string FormatLogTime(int64_t microseconds, int granularity = 0) const;

private:
  CDateTimeServices() = default;
};
