// PropertyListReader: a property list in any of its stored forms (binary "bplist00" or XML)
// → CPropertyList. Extended attributes carry metadata in these forms.
//
// Stateless; safe for concurrent access. Never throws for bad input (std::bad_alloc only).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "bedrock/CPropertyList.h"

class PropertyListReader {
public:
  // Nesting deeper than this is refused (cycles in a binary list end there too).
  static constexpr int kMaxDepth = 64;
  // A binary list that expands to more objects than this (shared objects counted each time
  // they are reached) is refused.
  static constexpr size_t kMaxObjects = 100000;

  // The value that `bytes` hold, or nullopt when they are no well-formed property list.
  // Binary dates (seconds since 2001, a double) become whole seconds since 1970, the
  // fraction cut toward zero; null objects inside arrays and dictionaries are left out
  // (a top-level null is no value).
  static std::optional<CPropertyList> Parse(std::string_view bytes);

  // The binary form alone.
  static std::optional<CPropertyList> ParseBinary(std::string_view bytes);
};
