// TextCase: locale-independent lower case of UTF-16 text (Unicode default case mapping), as
// extensions and paths are compared.
//
// Stateless; safe for concurrent access; throws std::bad_alloc only.
#pragma once

#include <string>

// Lower-cases `text` in place.
void LowerCaseUTF16(std::u16string& text);
// A lower-case copy of `text`.
std::u16string LowerCasedUTF16(const std::u16string& text);
