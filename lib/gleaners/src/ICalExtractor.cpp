/*
 * Pulls searchable text, people, keywords, a title and a date out of calendar and contact files.
 * ExtractDocument decodes the bytes, joins folded lines, splits each into name, parameters and
 * value, and sorts the result by property name into the output fields. The helpers hold no state,
 * and one Property object is refilled line by line. Body text and title candidates are gathered in
 * locals and reach content and title after a calendar or contact object has been seen.
 */
#include "gleaners/ICalExtractor.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "gleaners/PlainTextDecoder.h"
#include "bedrock/CFile.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "quorvalopen/TextHelpers.h"

namespace {

struct Property {
  std::u16string name;                          // upper case
  std::vector<std::pair<std::u16string, std::u16string>> parameters;  // names upper case
  std::u16string value;                         // unescaped
};

std::u16string Upper(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return text;
}

// Lines with their folded continuations (a line starting with a space or tab) joined.
std::vector<std::u16string> UnfoldedLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    // The CR goes before the tests below, so a line holding nothing but a CR counts as empty and
    // is dropped. A continuation loses one leading blank: "SUMMARY:Team" followed by "  lunch"
    // gives "SUMMARY:Team lunch".
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    if (!line.empty() && (line[0] == u' ' || line[0] == u'\t') && !lines.empty())
      lines.back() += line.substr(1);
    else if (!line.empty())
      lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::u16string Unescaped(const std::u16string& value) {
  std::u16string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // An escaped n or N becomes a line end, and other escaped characters stand for themselves, so
    // "a\;b" gives "a;b". A backslash at the very end has nothing to escape and is kept.
    if (value[i] == u'\\' && i + 1 < value.size()) {
      char16_t next = value[++i];
      out += (next == u'n' || next == u'N') ? u'\n' : next;
    } else {
      out += value[i];
    }
  }
  return out;
}

// NAME;PARAM=VALUE;PARAM="quoted:value":value
bool Parse(const std::u16string& line, Property& property) {
  size_t i = 0;
  while (i < line.size() && line[i] != u';' && line[i] != u':') ++i;
  if (i == line.size() || i == 0) return false;
  property.name = Upper(line.substr(0, i));
  // The caller reuses one Property for all lines, so the parameters of the line before must go.
  property.parameters.clear();
  while (i < line.size() && line[i] == u';') {
    size_t nameStart = ++i;
    while (i < line.size() && line[i] != u'=' && line[i] != u';' && line[i] != u':') ++i;
    std::u16string name = Upper(line.substr(nameStart, i - nameStart));
    std::u16string value;
    if (i < line.size() && line[i] == u'=') {
      ++i;
      bool quoted = false;
      // Inside quotes, semicolons and colons belong to the value; the quotes themselves are
      // dropped. An unclosed quote runs to the end of the line, and the check for a colon after
      // the outer loop then refuses the line.
      while (i < line.size() && (quoted || (line[i] != u';' && line[i] != u':'))) {
        if (line[i] == u'"') quoted = !quoted;
        else value += line[i];
        ++i;
      }
    }
    property.parameters.emplace_back(std::move(name), std::move(value));
  }
  if (i >= line.size() || line[i] != u':') return false;
  property.value = line.substr(i + 1);
  return true;
}

std::u16string Parameter(const Property& property, const char16_t* name) {
  for (const auto& [key, value] : property.parameters)
    if (key == name) return value;
  return {};
}

// "20190704T130509Z", "20190704T130509" or "20190704" as UTC seconds; 0 when unreadable.
long DateValue(const std::u16string& value) {
  // T and Z are skipped and another character ends the scan, so "2019-07-04" leaves four digits
  // and gives 0.
  std::string digits;
  for (char16_t c : value) {
    if (c >= u'0' && c <= u'9') digits += char(c);
    else if (c != u'T' && c != u'Z') break;
  }
  if (digits.size() != 8 && digits.size() != 14) return 0;
  struct tm when {};
  // struct tm counts years from 1900 and months from 0, so 20190704 gives 119, 6 and 4. timegm
  // reads the fields as UTC; a TZID parameter plays no part.
  when.tm_year = std::stoi(digits.substr(0, 4)) - 1900;
  when.tm_mon = std::stoi(digits.substr(4, 2)) - 1;
  when.tm_mday = std::stoi(digits.substr(6, 2));
  if (digits.size() == 14) {
    when.tm_hour = std::stoi(digits.substr(8, 2));
    when.tm_min = std::stoi(digits.substr(10, 2));
    when.tm_sec = std::stoi(digits.substr(12, 2));
  }
  if (when.tm_mon < 0 || when.tm_mon > 11 || when.tm_mday < 1 || when.tm_mday > 31) return 0;
  return long(timegm(&when));
}

void AddLine(const std::u16string& text, std::u16string& content) {
  if (text.empty()) return;
  if (!content.empty()) content += u'\n';
  content += text;
}

void AddListValues(const std::u16string& list, std::u16string& out) {
  size_t start = 0;
  // Equality lets the pass after a trailing comma run; its item is empty and dropped, like the one
  // between the commas of "a,,b".
  while (start <= list.size()) {
    size_t comma = list.find(u',', start);
    if (comma == std::u16string::npos) comma = list.size();
    std::u16string item = Unescaped(list.substr(start, comma - start));
    if (!item.empty()) AppendWithSeparatorString(item.c_str(), out);
    start = comma + 1;
  }
}

}  // namespace

ICalExtractor::ICalExtractor() : BasicExtractor("ICal") {}

bool ICalExtractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType,
                               QVItemType& itemType, CFile*) {
  static const char* const sCalendars[] = {"ics", "ifb", "icalendar", nullptr};
  static const char* const sContacts[] = {"vcf", "vcard", nullptr};
  QVItemType kind = kQVItemTypeOther;
  if (!TakesExtension(metaType, sCalendars, kQVItemTypeCalendar, kind) &&
      !TakesExtension(metaType, sContacts, kQVItemTypeContact, kind))
    return false;
  try {
    if (file.IsFolder()) return false;
  } catch (...) {
    return false;
  }
  itemType = kind;
  return true;
}

bool ICalExtractor::ExtractDocument(FileSpecCachedInfo& file, const MetaType&, std::u16string& content,
                                    std::u16string& title, std::u16string& people,
                                    std::u16string& keywords, std::u16string&, std::u16string&,
                                    std::u16string&, long& date, std::u16string&, bool&,
                                    std::string&) {
  mAborted = false;
  CFile input(file.GetFileSpec());
  input.OpenForReading();
  // The size is clamped to the range 0 to kMaxBytes before it becomes a size_t; the resize below
  // drops what the read did not fill.
  std::string bytes(size_t(std::min<int64_t>(kMaxBytes, std::max<int64_t>(0, input.GetSize()))), '\0');
  bytes.resize(input.Read(bytes.data(), bytes.size()));
  input.Close();
  std::u16string text;
  if (!PlainTextDecoder::Decode(bytes, false, {}, text)) return false;

  std::u16string body, firstSummary, calendarName, firstName;
  bool sawObject = false;
  Property property;
  for (const std::u16string& line : UnfoldedLines(text)) {
    if (mAborted) return false;
    if (!Parse(line, property)) continue;
    const std::u16string& name = property.name;
    if (name == u"BEGIN") {
      std::u16string kind = Upper(property.value);
      // Inner objects such as VEVENT do not count: without one of these two the file is refused.
      sawObject |= kind == u"VCALENDAR" || kind == u"VCARD";
      continue;
    }
    std::u16string value = Unescaped(property.value);
    if (name == u"SUMMARY") {
      if (firstSummary.empty()) firstSummary = value;
      AddLine(value, body);
    } else if (name == u"DESCRIPTION" || name == u"LOCATION" || name == u"COMMENT" ||
               name == u"N" || name == u"ORG" || name == u"TITLE" || name == u"NOTE" ||
               name == u"EMAIL" || name == u"TEL" || name == u"NICKNAME" || name == u"URL") {
      for (char16_t& c : value)
        if (c == u';' && (name == u"N" || name == u"ORG")) c = u' ';
      AddLine(value, body);
    } else if (name == u"ADR") {
      std::u16string address;
      for (char16_t c : value) address += c == u';' ? u' ' : c;
      AddLine(address, body);
    } else if (name == u"FN") {
      if (firstName.empty()) firstName = value;
      if (!value.empty()) AppendWithSeparatorString(value.c_str(), people);
      AddLine(value, body);
    } else if (name == u"X-WR-CALNAME") {
      if (calendarName.empty()) calendarName = value;
    } else if (name == u"ORGANIZER" || name == u"ATTENDEE") {
      std::u16string who = Parameter(property, u"CN");
      if (who.empty()) {
        // Without a CN the address serves as the person. substr(0, 7) takes the seven characters
        // of "MAILTO:", or fewer when the value is shorter.
        who = value;
        if (Upper(who.substr(0, 7)) == u"MAILTO:") who = who.substr(7);
      }
      if (!who.empty()) AppendWithSeparatorString(who.c_str(), people);
    } else if (name == u"CATEGORIES") {
      AddListValues(property.value, keywords);
    } else if (name == u"DTSTART") {
      // The first readable start wins: an unreadable one leaves 0, so the next is tried, and a
      // nonzero date passed in is kept.
      if (date == 0) date = DateValue(property.value);
    }
  }
  if (!sawObject) return false;
  // A title passed in is kept; otherwise the calendar's own name comes first, then the first
  // summary, then the first contact's name.
  if (title.empty()) title = !calendarName.empty() ? calendarName : !firstSummary.empty() ? firstSummary : firstName;
  AddLine(body, content);
  return true;
}
