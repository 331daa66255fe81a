// MDImporterUtil: metadata values → the two text forms the crawler sends.
//
// The Spotlight attributes text: items separated by "‖" (U+2016); an item is the key, "＝"
// (U+FF1D) and its values separated by "⦚" (U+299A). Nothing is escaped. Value forms:
// strings as they are (U+0000 → space), booleans "1"/"0", integers "%lld", reals "%0.15lg",
// dates "%Y-%m-%d %H:%M" in UTC, arrays flattened; dictionaries and data give nothing.
//
// The value list: the non-empty strings of a value (arrays flattened), joined by "‖ↂ‖".
//
// Static operations only; stateless, safe for concurrent access. They append to the caller's
// text, never clear it; `found` is set when something was written and never cleared. They
// throw std::bad_alloc only.
#pragma once

#include <string>

#include "bedrock/CPropertyList.h"

class MDImporterUtil {
public:
  // Appends `value` (null: nothing) as an item under `key`. Of an array, the first element
  // that writes a value writes the item head; later ones write "⦚" and their value. An
  // empty `key` writes "⦚" and the value instead of a head.
  static void ExtractCFTypeWithKeyHeader(const std::u16string& key, const CPropertyList* value,
                                         std::u16string& out, bool& found);
  // Appends the value list of `value` (null: nothing).
  static void ExtractCFType(const CPropertyList* value, std::u16string& out, bool& found);
  // Replaces `out` with the UTF-16 form of a string value (U+0000 → space); a value that is
  // no string (or null) leaves `out` unchanged.
  static void CFStringToUtf16string(const CPropertyList* string, std::u16string& out);
};
