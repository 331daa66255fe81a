// The maximum number of extractor helpers: preference, params count, processors.
#include "pipeline/ExtractorCount.h"

#include <cctype>
#include <cmath>

#include "bedrock/CPreferences.h"
#include "quorvalopen/AddQuorvalSharedPrefsSuite.h"

namespace {

// Reading the preference and choosing the count share one convention: 0 stands for no usable
// number. As it lies outside 1 to 128, the processors then decide.
constexpr int32_t kMostExtractors = 128;

int32_t Saturated(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value >= double(INT32_MAX)) return INT32_MAX;
  if (value <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(value);  // truncated toward zero
}

}  // namespace

int32_t ExtractorCount::Choose(int32_t preference, int32_t paramsCount, int processors) {
  // A nonzero params count hides the preference even when out of range: 200 with a preference of 4
  // and 8 processors gives 7, not 4.
  int32_t count = paramsCount != 0 ? paramsCount : preference;
  if (count >= 1 && count <= kMostExtractors) return count;
  if (processors < 2) return 1;
  if (processors < 14) return processors - 1;
  return 12;
}

int32_t ExtractorCount::LeadingInt(const char* text) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  bool digits = false;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    digits = true;
    // Past INT32_MAX the value stops growing, at 21474836479 at most, so a long run of digits
    // cannot overflow it before the bounds below saturate it.
    if (value <= INT32_MAX) value = value * 10 + (*text - '0');
  }
  if (!digits) return 0;
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

int32_t ExtractorCount::ReadPreference() {
  AddQuorvalSharedPrefsSuite();
  const auto value = CPreferences::Application().Copy("ExtractorCount");
  if (!value) return 0;
  switch (value->GetKind()) {
    case CPropertyList::Kind::kInteger:
    case CPropertyList::Kind::kReal:
      return Saturated(value->AsReal().value_or(0));
    case CPropertyList::Kind::kString:
      return LeadingInt(value->AsString()->c_str());
    default:
      return 0;
  }
}
