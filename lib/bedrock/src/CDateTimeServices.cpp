/*
 * Reads the system clocks and converts between seconds or microseconds since 1970, calendar Fields
 * and text. The C library does the calendar work, with FromTm and ToTm shifting between its year
 * and month bases and those of Fields. Microsecond times are split into whole seconds and a
 * remainder first, then take the same path as plain seconds. The debug offset is the only state
 * here that changes, and the clock methods return their readings without it.
 */
#include "bedrock/CDateTimeServices.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Relaxed access is enough because the value stands alone: no other data is published along with
// it.
std::atomic<int64_t> sDebugTimeOffset{0};

CDateTimeServices::Fields FromTm(const tm& t, int micro) {
  CDateTimeServices::Fields f;
  // tm counts years from 1900 and months from 0, so tm_year 125 with tm_mon 0 becomes year 2025,
  // month 1.
  f.year = t.tm_year + 1900;
  f.month = t.tm_mon + 1;
  f.day = t.tm_mday;
  f.hour = t.tm_hour;
  f.minute = t.tm_min;
  f.second = t.tm_sec;
  f.weekday = t.tm_wday;
  f.microsecond = micro;
  return f;
}

// The calendar fields as the C library takes them (weekday and microsecond left out).
tm ToTm(const CDateTimeServices::Fields& f) {
  tm parts{};
  parts.tm_year = f.year - 1900;
  parts.tm_mon = f.month - 1;
  parts.tm_mday = f.day;
  parts.tm_hour = f.hour;
  parts.tm_min = f.minute;
  parts.tm_sec = f.second;
  return parts;
}

// Floor division, so that times before 1970 split correctly.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

CDateTimeServices& CDateTimeServices::GetDateTimeServices() {
  static CDateTimeServices sServices;
  return sServices;
}

int64_t CDateTimeServices::GetDebugTimeOffsetSeconds() {
  return sDebugTimeOffset.load(std::memory_order_relaxed);
}

void CDateTimeServices::SetDebugTimeOffsetSeconds(int64_t seconds) {
  // Values outside plus or minus kMaxDebugTimeOffset are pulled to the nearer limit, not rejected.
  sDebugTimeOffset.store(std::clamp(seconds, -kMaxDebugTimeOffset, kMaxDebugTimeOffset),
                         std::memory_order_relaxed);
}

int64_t CDateTimeServices::GetCurrentTime() const {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec);
}

int64_t CDateTimeServices::GetCurrentMicroTime() const {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t CDateTimeServices::GetMonotonicMicroTime() const {
  timespec ts;
  // This clock is not moved when the wall time is set, so differences between its readings measure
  // elapsed time. Its start is arbitrary, so a reading is not a date.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

CDateTimeServices::Fields CDateTimeServices::SplitUTC(int64_t seconds) const {
  time_t t = time_t(seconds);
  tm parts{};
  gmtime_r(&t, &parts);
  return FromTm(parts, 0);
}

CDateTimeServices::Fields CDateTimeServices::SplitLocal(int64_t seconds) const {
  time_t t = time_t(seconds);
  tm parts{};
  localtime_r(&t, &parts);
  return FromTm(parts, 0);
}

CDateTimeServices::Fields CDateTimeServices::SplitMicroUTC(int64_t microseconds) const {
  // Plain division would round -1 microsecond to second 0 and leave a negative remainder. The
  // floor gives second -1, and the remainder is -1 + 1000000 = 999999.
  int64_t seconds = FloorDiv(microseconds, 1000000);
  Fields f = SplitUTC(seconds);
  f.microsecond = int(microseconds - seconds * 1000000);
  return f;
}

CDateTimeServices::Fields CDateTimeServices::SplitMicroLocal(int64_t microseconds) const {
  int64_t seconds = FloorDiv(microseconds, 1000000);
  Fields f = SplitLocal(seconds);
  f.microsecond = int(microseconds - seconds * 1000000);
  return f;
}

int64_t CDateTimeServices::MakeUTC(const Fields& f) const {
  // timegm normalizes the tm it is given, so it works on a local copy. Fields out of range carry
  // over: month 13 becomes January of the next year.
  tm parts = ToTm(f);
  return int64_t(timegm(&parts));
}

int64_t CDateTimeServices::MakeLocal(const Fields& f) const {
  tm parts = ToTm(f);
  parts.tm_isdst = -1;  // whatever the zone's rule is on that day
  return int64_t(mktime(&parts));
}

std::string CDateTimeServices::FormatBannerUTC(int64_t seconds) const {
  Fields f = SplitUTC(seconds);
  char text[64];
  snprintf(text, sizeof text, "%04d/%02d/%02d, %02d:%02d:%02d UTC", f.year, f.month, f.day,
           f.hour, f.minute, f.second);
  return text;
}

std::string CDateTimeServices::FormatISO8601(int64_t seconds) const {
  Fields f = SplitUTC(seconds);
  char text[64];
  snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.year, f.month, f.day, f.hour,
           f.minute, f.second);
  return text;
}

// On a false result, seconds is left untouched.
bool CDateTimeServices::ParseISO8601(const std::string& text, int64_t& seconds) const {
  Fields f;
  int used = 0;
  // The count in used catches missing digits: 2024-01-05T00:00:00 is 19 characters, while
  // 2024-1-05T00:00:00 gives 18 and fails. It stays 0 when matching stops early.
  if (sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &f.year, &f.month, &f.day, &f.hour,
             &f.minute, &f.second, &used) != 6 || used != 19) {
    return false;
  }
  // Second 60 is let through for leap seconds; timegm carries 23:59:60 to the next midnight.
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour > 23 || f.minute > 59 ||
      f.second > 60 || f.hour < 0 || f.minute < 0 || f.second < 0) {
    return false;
  }
  const char* rest = text.c_str() + used;
  // A fraction of a second is skipped and does not affect the result.
  if (*rest == '.') {
    ++rest;
    while (*rest >= '0' && *rest <= '9') ++rest;
  }
  int64_t offset = 0;
  if (*rest == 'Z') {
    ++rest;
  } else if (*rest == '+' || *rest == '-') {
    int hh = 0, mm = 0, n = 0;
    // The offset must be five characters after the sign, hence the step of 6 below. For +05:30 it
    // is 19800 seconds, and subtracting it turns 12:00 local into 06:30 UTC.
    if (sscanf(rest + 1, "%2d:%2d%n", &hh, &mm, &n) != 2 || n != 5) return false;
    offset = (int64_t(hh) * 3600 + mm * 60) * (*rest == '-' ? -1 : 1);
    rest += 6;
  } else {
    return false;
  }
  if (*rest != '\0') return false;
  seconds = MakeUTC(f) - offset;
  return true;
}

std::string CDateTimeServices::FormatLogTime(int64_t microseconds, int granularity) const {
  Fields f = SplitMicroLocal(microseconds);
  char text[64];
  int n = snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day,
                   f.hour, f.minute, f.second);
  // Digits are cut off, not rounded, and zero-padded to the width: 4567 microseconds at
  // granularity 3 are divided by ten three times, giving 4 and the text .004. Zero or less leaves
  // the fraction out.
  if (granularity > 0) {
    if (granularity > 6) granularity = 6;
    int fraction = f.microsecond;
    for (int i = granularity; i < 6; ++i) fraction /= 10;
    snprintf(text + n, sizeof text - size_t(n), ".%0*d", granularity, fraction);
  }
  return text;
}
