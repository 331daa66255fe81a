/*
 * Joins extracted text and values into strings owned by the caller and turns date text into UTC
 * seconds. Only AppendContent applies the size bound. ParseDate reads fixed positions through
 * Digits, which checks the length itself, and AppendAttribute leaves the item format to
 * BasicExtractor.
 */
#include "DocumentFields.h"

#include <ctime>

#include "bedrock/CUTFConverter.h"
#include "gleaners/BasicExtractor.h"

namespace DocumentFields {

bool AppendContent(std::u16string& content, std::u16string_view text) {
  // With 6 units of room and a text of 10, 6 are appended and the result is false; a text that
  // fits exactly still gives true.
  if (content.size() + text.size() > kMaxContentUnits) {
    content.append(text.substr(0, kMaxContentUnits - content.size()));
    return false;
  }
  content.append(text);
  return true;
}

void EndLine(std::u16string& content) {
  if (!content.empty() && content.back() != u'\n') content += u'\n';
}

std::u16string Trimmed(std::u16string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] <= u' ' || text[begin] == u'\uFEFF')) ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  return std::u16string(text.substr(begin, end - begin));
}

void AppendValue(std::u16string& out, std::u16string_view value) {
  // Skipping empty values here keeps stray separators out, so callers need not test first.
  if (value.empty()) return;
  if (!out.empty()) out += u'\u299A';
  out += value;
}

std::u16string FromUTF8(std::string_view text) { return CUTFConverter::ToUTF16(text); }

namespace {
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  // On text that is too short `value` stays untouched, which lets callers set a default
  // beforehand.
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}
}  // namespace

long ParseDate(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::tm tm{};
  int year, month, day;
  // The length test comes before positions 4 and 7 are read, and both separators must be the same
  // character.
  if (!Digits(text, 0, 4, year) || text.size() < 10 || (text[4] != '-' && text[4] != ':') ||
      text[7] != text[4] || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day))
    return 0;
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  size_t at = 10;
  long offset = 0;
  if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
    int hour, minute, second = 0;
    if (!Digits(text, at + 1, 2, hour) || at + 3 >= text.size() || text[at + 3] != ':' ||
        !Digits(text, at + 4, 2, minute))
      return 0;
    // Moves from 10 to 16, just past "T10:20"; seconds and fractions are optional from there.
    at += 6;
    if (at < text.size() && text[at] == ':' && Digits(text, at + 1, 2, second)) at += 3;
    while (at < text.size() && (text[at] == '.' || (text[at] >= '0' && text[at] <= '9'))) ++at;
    if (hour > 23 || minute > 59 || second > 60) return 0;
    tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = second;
    int oh, om;
    if (at < text.size() && (text[at] == '+' || text[at] == '-') && Digits(text, at + 1, 2, oh)) {
      // The default holds for an offset of hours alone: "+02" has no minute digits, so `om` stays
      // 0.
      om = 0;
      if (at + 3 < text.size() && text[at + 3] == ':') Digits(text, at + 4, 2, om);
      else Digits(text, at + 3, 2, om);
      // The offset is what local time is ahead of UTC, so it is subtracted at the end: 10:20 with
      // "+02:00" gives 7200 and becomes 08:20 UTC.
      offset = (text[at] == '+' ? 1 : -1) * (long(oh) * 3600 + long(om) * 60);
    }
  }
  // timegm reads the fields as UTC, whatever the time zone of the process.
  const time_t t = timegm(&tm);
  return t == time_t(-1) ? 0 : long(t) - offset;
}

void AppendAttribute(const char16_t* key, std::u16string_view value, std::u16string& out) {
  if (value.empty()) return;
  BasicExtractor::AppendSpotlightAttribute(key, value.data(), value.size(), out);
}

}  // namespace DocumentFields
