// CUTFConverter: conversions between UTF-8 and UTF-16 (std::u16string).
//
// Stateless; safe for concurrent access. Invalid input never throws: with mode 1 (what every
// caller passes) an ill-formed sequence becomes U+FFFD and conversion goes on; with mode 0 a
// conversion stops at the first ill-formed sequence and reports false.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CUTFConverter {
public:
  static bool ConvertUTF8toUTF16(const char* text, size_t length, std::u16string& out,
                                 int mode = 1);
  static bool ConvertUTF8toUTF16(std::string_view text, std::u16string& out, int mode = 1) {
    return ConvertUTF8toUTF16(text.data(), text.size(), out, mode);
  }
  static bool ConvertUTF16toUTF8(const char16_t* text, size_t length, std::string& out,
                                 int mode = 1);
  static bool ConvertUTF16toUTF8(std::u16string_view text, std::string& out, int mode = 1) {
    return ConvertUTF16toUTF8(text.data(), text.size(), out, mode);
  }

  // Convenience forms returning the result.
  static std::u16string ToUTF16(std::string_view text);
  static std::string ToUTF8(std::u16string_view text);
};
