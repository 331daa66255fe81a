// ExtractorCount: how many extractor helpers an indexer may run at once.
//
// Static functions; safe for concurrent access.
#pragma once

#include <cstdint>

class ExtractorCount {
public:
  // The maximum: the params file's count when it is not 0, else the preference; a value
  // outside 1 to 128 gives way to the processor rule (1 below 2 processors, one fewer than
  // the processors below 14, else 12).
  static int32_t Choose(int32_t preference, int32_t paramsCount, int processors);
  // The shared preference "ExtractorCount": an integer (or a real, truncated) saturated to
  // 32 bits, a text read as a leading decimal number; 0 when absent or of another kind.
  // Throws nothing.
  static int32_t ReadPreference();
  // The text rule of the preference: white space, an optional sign, then digits; 0 without
  // digits; saturated to 32 bits.
  static int32_t LeadingInt(const char* text);
};
