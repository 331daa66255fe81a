/*
 * Decides whether the attribute text captured from a document meets a filter. Passes splits the
 * text into values, reduces a negated code to its positive form and asks ValuePasses about the
 * values until one is accepted; the negation is applied once, to the overall outcome. ValuePasses
 * picks the text, regex, number or date rule by code. Text codes need tokens prepared with the
 * same ignore mask as the comparison, which is what TextTokens does.
 */
#include "service/AttributeValueTest.h"

#include <cstdlib>
#include <ctime>
#include <limits>

#include "bedrock/CUTFConverter.h"
#include "core/IndexerDocData.h"
#include "lexon/CLexon.h"
#include "lexon/CUnicodeMappingTable.h"
#include "lexon/Quorval.h"

namespace {

constexpr char16_t kValueSeparator = u'\u299A';  // ⦚ between the values of one attribute

// Gives one value more than there are separators, empty ones included: "a⦚⦚b" yields "a", "" and
// "b". An empty capture yields one empty value, so the result is never an empty list.
std::vector<std::u16string> Values(const std::u16string& captured) {
  std::vector<std::u16string> values;
  size_t start = 0;
  for (;;) {
    const size_t next = captured.find(kValueSeparator, start);
    values.push_back(captured.substr(start, next == std::u16string::npos ? std::u16string::npos : next - start));
    if (next == std::u16string::npos) return values;
    start = next + 1;
  }
}

// A number, then optionally one separator character and a second number; a separator with
// nothing after it leaves the range open above.
struct NumberRange {
  double low = 0, high = 0;
  bool range = false;
};
// The text "5" gives low 5 and no range. For "5-10" strtod stops at the hyphen, one character is
// skipped and 10 becomes high; "5-" has nothing left to read, so high becomes the largest double.
NumberRange ReadRange(const std::u16string& text) {
  const std::string utf8 = CUTFConverter::ToUTF8(text);
  const char* start = utf8.c_str();
  char* end = nullptr;
  NumberRange r;
  r.low = std::strtod(start, &end);
  if (end == start) r.low = 0;
  if (*end == 0) return r;
  r.range = true;
  // Skip the one separator character (a UTF-8 sequence).
  const char* rest = end + 1;
  while ((*rest & 0xC0) == 0x80) ++rest;
  char* after = nullptr;
  r.high = std::strtod(rest, &after);
  if (after == rest) r.high = std::numeric_limits<double>::max();
  return r;
}

// Needs a number only at the start, after optional white space: "12 px" reads as 12, while "px"
// returns false.
bool ReadNumber(const std::u16string& text, double& number) {
  const std::string utf8 = CUTFConverter::ToUTF8(text);
  char* end = nullptr;
  number = std::strtod(utf8.c_str(), &end);
  return end != utf8.c_str();
}

// The fields run from year to minute with zero padding, so comparing two such texts of four-digit
// years also orders them in time. Seconds are dropped.
std::u16string DateText(int64_t seconds) {
  const std::time_t t = std::time_t(seconds);
  std::tm utc{};
  char buffer[32];
  if (!gmtime_r(&t, &utc) || std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &utc) == 0) return {};
  return CUTFConverter::ToUTF16(buffer);
}

// The positive text comparisons: 1 contains, 2 begins with, 3 ends with, 4 is.
bool TextPasses(int32_t positive, const std::vector<std::u16string>& tokens, uint32_t mask, std::u16string text) {
  // Codes 2 to 4 compare code units, so the text must get the mapping its tokens already have. For
  // "contains" the mapping table does that during the search, so the text stays as it is.
  if (positive != 1) text = Quorval::ApplyIgnoreMaskToString(text, mask, true);
  for (const std::u16string& token : tokens) {
    switch (positive) {
      case 1: {
        size_t position = 0, length = 0;
        if (CLexon::MappingTableForExactStringIgnoreMask(mask, true).FindMappedText(text, token, 0, position, length))
          return true;
        break;
      }
      case 2:
        if (text.size() >= token.size() && text.compare(0, token.size(), token) == 0) return true;
        break;
      case 3:
        // The size test guards the subtraction: a text of 2 against a token of 5 would wrap to a
        // huge position, and compare would throw std::out_of_range.
        if (text.size() >= token.size() && text.compare(text.size() - token.size(), token.size(), token) == 0)
          return true;
        break;
      case 4:
        if (text == token) return true;
        break;
    }
  }
  // One matching token is enough. With no tokens nothing matches, so the negated codes then pass.
  return false;
}

// One value against the positive form of the comparison.
bool ValuePasses(const AttributeValueTest::Comparison& c, int32_t positive, const std::u16string& value) {
  if (positive >= 1 && positive <= 4) return TextPasses(positive, c.tokens, c.ignoreMask, value);
  if (positive == 100) return c.valueRegex && c.valueRegex->Matches(value);
  if (positive >= 200 && positive <= 203) {
    double v = 0;
    // A value that does not start with a number fails here, and therefore passes the negated code
    // 201.
    if (!ReadNumber(value, v)) return false;
    const NumberRange r = ReadRange(c.value);
    switch (positive) {
      case 200:
        // With "5-10" the values 5, 7.5 and 10 pass. Less and more look at low alone, so they
        // compare with 5 for the same text.
        return r.range ? (r.low <= v && v <= r.high) : v == r.low;
      case 202:
        return v < r.low;
      case 203:
        return v > r.low;
    }
    return false;
  }
  if (positive == 300) {
    const NumberRange days = ReadRange(c.value);
    // The day count is cut to a whole number: 2.9 counts as 2 days, or 172800 seconds before now.
    return value >= DateText(c.now - int64_t(days.low) * 86400);
  }
  switch (positive) {
    case 302:
      return value < c.value;
    case 303:
      return value >= c.value;
    case 304:
    case 305:
      // Another length than two date texts around one character sets no condition.
      if (c.value.size() != 33) return true;
      // The start text is included and the end text is not, so adjoining spans share no value.
      // Index 16 is the separator, hence the second text starts at 17.
      return c.value.substr(0, 16) <= value && value < c.value.substr(17, 16);
  }
  return false;
}

}  // namespace

namespace AttributeValueTest {

std::vector<std::u16string> TextTokens(int32_t op, const std::u16string& value, const std::u16string& separator,
                                       uint32_t ignoreMask) {
  std::vector<std::u16string> tokens;
  IndexerDocData::tokenizestring(value, separator, tokens);
  // Other codes keep their tokens as split, since ValuePasses reads tokens for the text codes
  // only.
  if (op >= 1 && op <= 8)
    for (std::u16string& token : tokens) token = Quorval::ApplyIgnoreMaskToString(token, ignoreMask, true);
  return tokens;
}

bool Passes(const Comparison& c, const std::u16string& captured) {
  if (c.op == 0) return true;
  // Each negation is the refusal of its positive form by every value.
  int32_t positive = c.op;
  // Codes 5 to 8 map to 1 to 4 by subtracting 4, so 7 becomes 3, "ends with", with the outcome
  // turned round.
  bool negated = false;
  if (c.op >= 5 && c.op <= 8)
    positive = c.op - 4, negated = true;
  else if (c.op == 101)
    positive = 100, negated = true;
  else if (c.op == 201)
    positive = 200, negated = true;
  else if (c.op == 301)
    positive = 300, negated = true;
  bool passed = false;
  for (const std::u16string& value : Values(captured))
    if (ValuePasses(c, positive, value)) {
      passed = true;
      break;
    }
  // For "red⦚blue" and "is not red", the first value meets the positive form, so the whole
  // attribute is refused even though "blue" differs.
  return negated ? !passed : passed;
}

}  // namespace AttributeValueTest
