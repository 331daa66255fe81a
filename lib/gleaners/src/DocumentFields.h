// DocumentFields: the small text operations that every document extractor of this library
// shares when it fills the result fields (bounded content, "⦚"-separated values, dates).
//
// Stateless; safe for concurrent access. Throws std::bad_alloc only.
#pragma once

#include <string>
#include <string_view>

namespace DocumentFields {

// Text kept of one document, in UTF-16 code units: a bound on memory for huge or hostile
// files (the rest of the document is not indexed).
constexpr size_t kMaxContentUnits = size_t(16) << 20;

// Appends `text` to `content` up to kMaxContentUnits; false once the bound is reached.
bool AppendContent(std::u16string& content, std::u16string_view text);
// Appends a line end to `content` unless it is empty or already ends with one.
void EndLine(std::u16string& content);

// `text` without leading and trailing blanks, control characters and byte order marks.
std::u16string Trimmed(std::u16string_view text);
// Appends one value to a metadata text; "⦚" separates values.
void AppendValue(std::u16string& out, std::u16string_view value);

// UTF-8 (invalid sequences replaced) → UTF-16.
std::u16string FromUTF8(std::string_view text);

// "2024-03-05T10:20:30Z" and the shorter forms of ISO 8601 ("2024-03-05", with or without
// seconds, fractions, "Z" or a "+hh:mm" offset), and EXIF's "2024:03:05 10:20:30", as UTC
// seconds; 0 when the text is not a date.
long ParseDate(std::string_view text);

// Appends one Spotlight attribute whose value is UTF-16 text, when it is not empty.
void AppendAttribute(const char16_t* key, std::u16string_view value, std::u16string& out);

}  // namespace DocumentFields
