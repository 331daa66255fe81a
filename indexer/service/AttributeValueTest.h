// AttributeValueTest: how a metadata-attribute filter compares the value its expression
// captured from a document's attributes text with the value the user typed. The comparison
// codes are those of the search window's attribute menu:
//   0          the attribute exists (the expression matched)
//   1–8        text: contains, begins with, ends with, is; 5–8 their negations
//   100, 101   the value matches / does not match a regular expression
//   200–203    number: equals (or lies in "a-b", both ends included), differs, less, more
//   300, 301   date within / not within the last N days
//   302–305    date before, on or after, on the day, between ("start|end", 16 + 1 + 16)
// A multi-valued attribute ("⦚" between values) passes a positive comparison when one value
// does, a negated one when none passes its positive form. Dates are the attributes text's
// "%Y-%m-%d %H:%M" in UTC, compared as texts. Pure functions over their arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "service/FilterRegex.h"

namespace AttributeValueTest {

struct Comparison {
  int32_t op = 0;
  std::u16string value;                // what the user typed (a number, a range, days, a date text)
  std::vector<std::u16string> tokens;  // text comparisons: the value's tokens, ignore mask applied
  uint32_t ignoreMask = 0;
  const FilterRegex* valueRegex = nullptr;  // 100, 101
  int64_t now = 0;                          // 300, 301
};

// Whether `captured` (the first group of the attribute's expression) passes.
bool Passes(const Comparison& comparison, const std::u16string& captured);

// The value's tokens for a text comparison (1–8), normalised as the filters' text tests do.
std::vector<std::u16string> TextTokens(int32_t op, const std::u16string& value, const std::u16string& separator,
                                       uint32_t ignoreMask);

}  // namespace AttributeValueTest
