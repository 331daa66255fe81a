#include "XMLText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace xmltext {

namespace {

// The entity of a character the writer escapes, or null.
inline const char* EntityOf(unsigned char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    // A reader's line-end handling turns a raw CR into a line feed; the reference survives
    // (a file name may hold a CR).
    case '\r': return "&#13;";
    default: return nullptr;
  }
}

// Appends the clean form of text[0, length) to out; with escape also the entities.
template <bool kEscape>
void AppendClean(std::string& out, const char* text, size_t length, bool cleanDel) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    // Plain printable ASCII needs no look: copy such runs in one piece.
    size_t run = i;
    while (run < length && s[run] >= 0x20 && s[run] < 0x7F && (!kEscape || !EntityOf(s[run])))
      ++run;
    if (run > i) {
      out.append(text + i, run - i);
      i = run;
      if (i >= length) break;
    }
    unsigned char c = s[i];
    if (kEscape) {
      if (const char* entity = EntityOf(c)) {
        out.append(entity);
        ++i;
        continue;
      }
    }
    if (c < 0x80) {
      bool bad = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (cleanDel && c == 0x7F);
      out.push_back(bad ? ' ' : char(c));
      ++i;
      continue;
    }
    size_t n = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    bool ok = n > 0 && i + n <= length;
    for (size_t k = 1; ok && k < n; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (ok) {
      // Overlong forms, surrogates, beyond U+10FFFF and the two non-characters XML forbids.
      if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
          (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
        ok = false;
    }
    if (ok) {
      out.append(text + i, n);
      i += n;
    } else {
      out.push_back(' ');
      ++i;
    }
  }
}

}  // namespace

std::string CleanForXML(const char* text, size_t length, bool cleanDel) {
  std::string out;
  out.reserve(length);
  AppendClean<false>(out, text, length, cleanDel);
  return out;
}

void AppendCleanEscaped(std::string& out, const char* text, size_t length, bool cleanDel) {
  AppendClean<true>(out, text, length, cleanDel);
}

void AppendEscaped(std::string& out, const char* text, size_t length) {
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    const char* entity = EntityOf(static_cast<unsigned char>(text[i]));
    if (!entity) continue;
    out.append(text + start, i - start);
    out.append(entity);
    start = i + 1;
  }
  out.append(text + start, length - start);
}

void AppendDateTimeUTC(std::string& out, int64_t seconds) {
  // Days to civil date (proleptic Gregorian), for the years the four-digit form holds; any
  // other value takes the C library's path, so both give the same text.
  constexpr int64_t kFirst = -62135596800;  // 0001-01-01T00:00:00Z
  constexpr int64_t kLast = 253402300799;   // 9999-12-31T23:59:59Z
  if (seconds < kFirst || seconds > kLast) {
    out += FormatDateTime(seconds, false);
    return;
  }
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  // Dates written in a row mostly fall on the same day (a folder's files): the calendar
  // part of the last day is kept.
  thread_local int64_t sLastDays = INT64_MIN;
  thread_local char sLastDate[10];
  if (days != sLastDays) {
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
    const char date[10] = {char('0' + year / 1000), char('0' + year / 100 % 10),
                           char('0' + year / 10 % 10), char('0' + year % 10), '-',
                           char('0' + month / 10), char('0' + month % 10), '-',
                           char('0' + day / 10), char('0' + day % 10)};
    std::memcpy(sLastDate, date, sizeof date);
    sLastDays = days;
  }
  const int hour = int(rest / 3600), minute = int(rest / 60 % 60), second = int(rest % 60);
  char buffer[20];
  std::memcpy(buffer, sLastDate, 10);
  const char time[10] = {'T', char('0' + hour / 10), char('0' + hour % 10), ':',
                         char('0' + minute / 10), char('0' + minute % 10), ':',
                         char('0' + second / 10), char('0' + second % 10), 'Z'};
  std::memcpy(buffer + 10, time, 10);
  out.append(buffer, sizeof buffer);
}

std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::strchr(" \t\r\n", text[b])) ++b;
  while (e > b && std::strchr(" \t\r\n", text[e - 1])) --e;
  return text.substr(b, e - b);
}

bool ParseInt64(const std::string& text, int64_t& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = v;
  return true;
}

bool ParseUInt64(const std::string& text, uint64_t& value) {
  std::string t = Trim(text);
  if (t.empty() || t[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(t.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = v;
  return true;
}

bool ParseDouble(const std::string& text, double& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (*end != '\0') return false;
  value = v;
  return true;
}

bool ParseBool(const std::string& text, bool& value) {
  std::string t = Trim(text);
  const char* s = t.c_str();
  if (!strcasecmp(s, "true") || !strcasecmp(s, "yes") || !strcmp(s, "1")) {
    value = true;
    return true;
  }
  if (!strcasecmp(s, "false") || !strcasecmp(s, "no") || !strcmp(s, "0")) {
    value = false;
    return true;
  }
  return false;
}

namespace {

// The form AppendDateTimeUTC writes, "YYYY-MM-DDTHH:MM:SSZ", read without the C library (three
// dates of every found file go through here); false for any other text. Out-of-range days
// roll over as timegm rolls them.
bool ParseWrittenDateTime(const std::string& t, int64_t& seconds) {
  if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':' || t[19] != 'Z')
    return false;
  auto number = [&t](size_t from, size_t count, int64_t& value) {
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      value = value * 10 + (t[i] - '0');
    }
    return true;
  };
  int64_t y, mo, d, h, mi, sec;
  if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h) ||
      !number(14, 2, mi) || !number(17, 2, sec))
    return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return false;
  // Days from the civil date (proleptic Gregorian), the inverse of AppendDateTimeUTC's.
  const int64_t year = mo <= 2 ? y - 1 : y;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (mo > 2 ? mo - 3 : mo + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  seconds = days * 86400 + h * 3600 + mi * 60 + sec;
  return true;
}

}  // namespace

bool ParseDateTime(const std::string& text, bool localTime, int64_t& seconds) {
  if (ParseWrittenDateTime(text, seconds)) return true;
  std::string t = Trim(text);
  int64_t plain;
  if (ParseInt64(t, plain)) {
    seconds = plain;
    return true;
  }
  int y, mo, d, h = 0, mi = 0, s = 0, used = 0;
  if (std::sscanf(t.c_str(), "%d-%d-%d%n", &y, &mo, &d, &used) != 3) return false;
  const char* p = t.c_str() + used;
  if (*p == 'T' || *p == ' ') {
    int n = 0;
    if (std::sscanf(p + 1, "%d:%d%n", &h, &mi, &n) != 2) return false;
    p += 1 + n;
    if (*p == ':') {
      if (std::sscanf(p + 1, "%d%n", &s, &n) != 1) return false;
      p += 1 + n;
      if (*p == '.')
        for (++p; *p >= '0' && *p <= '9'; ++p) {
        }
    }
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 60)
    return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  int64_t offset = 0;
  bool zoned = false;
  if (*p == 'Z') {
    zoned = true;
    ++p;
  } else if (*p == '+' || *p == '-') {
    int oh = 0, om = 0, n = 0;
    if (std::sscanf(p + 1, "%2d:%2d%n", &oh, &om, &n) < 1) return false;
    offset = (oh * 3600 + om * 60) * (*p == '-' ? -1 : 1);
    zoned = true;
    p += 1 + n;
  }
  if (*p != '\0') return false;
  if (localTime && !zoned) {
    tm.tm_isdst = -1;
    seconds = int64_t(std::mktime(&tm));
  } else {
    seconds = int64_t(timegm(&tm)) - offset;
  }
  return true;
}

std::string FormatDateTime(int64_t seconds, bool localTime) {
  // UTC dates of the four-digit years without the C library (a folder walk writes three
  // per item).
  if (!localTime && seconds >= -62135596800 && seconds <= 253402300799) {
    std::string text;
    AppendDateTimeUTC(text, seconds);
    return text;
  }
  std::time_t t = std::time_t(seconds);
  std::tm tm{};
  if (localTime) localtime_r(&t, &tm);
  else gmtime_r(&t, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%s", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                localTime ? "" : "Z");
  return buffer;
}

}  // namespace xmltext
