#include "bedrock/CUTFConverter.h"

#include <cstdint>

namespace {

void AppendUTF16(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out.push_back(char16_t(c));
  } else {
    c -= 0x10000;
    out.push_back(char16_t(0xD800 + (c >> 10)));
    out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
  }
}

void AppendUTF8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

bool CUTFConverter::ConvertUTF8toUTF16(const char* text, size_t length, std::u16string& out,
                                       int mode) {
  out.clear();
  out.reserve(length);
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  size_t i = 0;
  while (i < length) {
    uint8_t b = s[i];
    if (b < 0x80) {
      out.push_back(char16_t(b));
      ++i;
      continue;
    }
    int extra;
    char32_t c, min;
    if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; min = 0x10000; }
    else { extra = -1; c = 0; min = 0; }
    bool ok = extra > 0;
    size_t j = i + 1;
    if (ok) {
      for (int k = 0; k < extra; ++k, ++j) {
        if (j >= length || (s[j] & 0xC0) != 0x80) { ok = false; break; }
        c = (c << 6) | (s[j] & 0x3F);
      }
    }
    if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      if (mode == 0) return false;
      out.push_back(char16_t(kReplacement));
      i = (j > i + 1) ? j : i + 1;  // skip the bytes that belonged to the broken sequence
      continue;
    }
    AppendUTF16(c, out);
    i = j;
  }
  return true;
}

bool CUTFConverter::ConvertUTF16toUTF8(const char16_t* text, size_t length, std::string& out,
                                       int mode) {
  out.clear();
  out.reserve(length + length / 2);
  for (size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (mode == 0) return false;
      c = kReplacement;
    }
    AppendUTF8(c, out);
  }
  return true;
}

std::u16string CUTFConverter::ToUTF16(std::string_view text) {
  std::u16string out;
  ConvertUTF8toUTF16(text, out, 1);
  return out;
}

std::string CUTFConverter::ToUTF8(std::u16string_view text) {
  std::string out;
  ConvertUTF16toUTF8(text, out, 1);
  return out;
}
