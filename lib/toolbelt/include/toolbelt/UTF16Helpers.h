// UTF-16 helpers: lengths and case mapping of the UTF-16 texts the workers keep
// (std::u16string). Stateless functions; safe for concurrent access. Ill-formed UTF-16
// (a lone surrogate) is kept as it is and counts as one code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Code units before the terminating 0 of a C-style UTF-16 text (0 for null).
size_t UTF16Length(const char16_t* text);
// Code points of a text (a surrogate pair counts once).
size_t UTF16CodePointCount(std::u16string_view text);
// The longest prefix of at most `maxUnits` code units that does not split a surrogate pair.
size_t UTF16SafePrefixLength(std::u16string_view text, size_t maxUnits);

// Full Unicode lower / upper casing, locale-independent (ICU root rules): "Straße" upper is
// "STRASSE", "İ" lower is "i̇". The length may change. In place.
void ConvToLower(std::u16string& text);
void ConvToUpper(std::u16string& text);
std::u16string ToLowerCopy(std::u16string_view text);
