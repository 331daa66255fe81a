#include "bedrock/CUTFConverter.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// Both conversions write through a pointer into a string sized for the worst case (UTF-8 to
// UTF-16: never more units than bytes) or grown as needed, and take runs of ASCII eight at a
// time: they run over every extracted text.

bool CUTFConverter::ConvertUTF8toUTF16(const char* text, size_t length, std::u16string& out,
                                       int mode) {
  out.clear();
  out.resize(length);
  char16_t* const begin = out.data();
  char16_t* w = begin;
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  size_t i = 0;
  while (i < length) {
    while (i + 8 <= length) {
      uint64_t eight;
      std::memcpy(&eight, s + i, 8);
      if (eight & 0x8080808080808080ull) break;
      for (int k = 0; k < 8; ++k) w[k] = char16_t(s[i + k]);
      w += 8;
      i += 8;
    }
    if (i >= length) break;
    uint8_t b = s[i];
    if (b < 0x80) {
      *w++ = char16_t(b);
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
      if (mode == 0) {
        out.resize(size_t(w - begin));  // what came before it
        return false;
      }
      *w++ = char16_t(kReplacement);
      i = (j > i + 1) ? j : i + 1;  // skip the bytes that belonged to the broken sequence
      continue;
    }
    if (c < 0x10000) {
      *w++ = char16_t(c);
    } else {
      c -= 0x10000;
      *w++ = char16_t(0xD800 + (c >> 10));
      *w++ = char16_t(0xDC00 + (c & 0x3FF));
    }
    i = j;
  }
  out.resize(size_t(w - begin));
  return true;
}

bool CUTFConverter::ConvertUTF16toUTF8(const char16_t* text, size_t length, std::string& out,
                                       int mode) {
  out.clear();
  out.resize(length + length / 2);
  size_t at = 0;  // bytes written
  for (size_t i = 0; i < length;) {
    // Room for a run of eight ASCII units or one character of four bytes.
    if (out.size() - at < 8) out.resize(out.size() * 2 + 8);
    char* w = out.data() + at;
    if (i + 8 <= length) {
      uint64_t four1, four2;
      std::memcpy(&four1, text + i, 8);
      std::memcpy(&four2, text + i + 4, 8);
      if (((four1 | four2) & 0xFF80FF80FF80FF80ull) == 0) {
        for (int k = 0; k < 8; ++k) w[k] = char(text[i + k]);
        at += 8;
        i += 8;
        continue;
      }
    }
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (mode == 0) {
        out.resize(at);  // what came before it
        return false;
      }
      c = kReplacement;
    }
    ++i;
    if (c < 0x80) {
      w[0] = char(c);
      at += 1;
    } else if (c < 0x800) {
      w[0] = char(0xC0 | (c >> 6));
      w[1] = char(0x80 | (c & 0x3F));
      at += 2;
    } else if (c < 0x10000) {
      w[0] = char(0xE0 | (c >> 12));
      w[1] = char(0x80 | ((c >> 6) & 0x3F));
      w[2] = char(0x80 | (c & 0x3F));
      at += 3;
    } else {
      w[0] = char(0xF0 | (c >> 18));
      w[1] = char(0x80 | ((c >> 12) & 0x3F));
      w[2] = char(0x80 | ((c >> 6) & 0x3F));
      w[3] = char(0x80 | (c & 0x3F));
      at += 4;
    }
  }
  out.resize(at);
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
