/*
 * Turns bytes of unknown encoding into UTF-16 and can report which encoding was used. Decode tries
 * the surest evidence first: a byte order mark, then refusal of binary data, then strict UTF-8,
 * the caller's preferred encodings, the charset detector, and finally two Western single-byte
 * encodings. The order matters because the later steps accept nearly any bytes and would turn
 * UTF-8 text into wrong characters without failing. Conversions other than UTF-8 and marked UTF-16
 * go through Convert, which uses iconv. No state is kept between calls.
 */
#include "gleaners/PlainTextDecoder.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "bedrock/CUTFConverter.h"

namespace {

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// Binary data: a NUL byte, or more than one control character in twenty (tab, line ends,
// form feed and escape count as text).
bool LooksBinary(const std::string& bytes) {
  // Unsigned bytes matter here: with a signed char, bytes from 0x80 up would compare as below 0x20
  // and count as controls.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t controls = 0, i = 0;
  for (;;) {
    // Eight bytes at a time while none is below 0x20 (most of a text; a borrow can make the
    // test true for a later byte only when an earlier one is below 0x20 already).
    for (uint64_t eight; i + 8 <= n; i += 8) {
      std::memcpy(&eight, p + i, 8);
      if ((eight - 0x2020202020202020ull) & ~eight & 0x8080808080808080ull) break;
    }
    if (i >= n) break;
    // The word test stops for tabs and line ends as well as for real controls, so up to eight
    // bytes are judged singly before the fast loop resumes.
    const size_t end = std::min(n, i + 8);
    for (; i < end; ++i) {
      const unsigned char c = p[i];
      if (c == 0) return true;
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1B)
        ++controls;
    }
  }
  // With 100 bytes, 5 controls still pass as text (100 > 100 is false) and 6 make it binary. Empty
  // input is not binary.
  return controls * 20 > n;
}

// Well-formed UTF-8 throughout; with `truncated`, an incomplete last character is allowed.
bool IsValidUTF8(const std::string& bytes, bool truncated) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size(), i = 0;
  while (i < n) {
    // Runs of ASCII, most of most texts, eight bytes at a time.
    uint64_t eight;
    while (i + 8 <= n && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080ull) == 0)) i += 8;
    if (i >= n) break;
    unsigned char c = p[i];
    size_t length;
    uint32_t min;
    if (c < 0x80) { ++i; continue; }
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only code
    // points past 0x10FFFF, so both fall through to the refusal.
    if (c >= 0xC2 && c <= 0xDF) { length = 2; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { length = 3; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { length = 4; min = 0x10000; }
    else return false;
    if (i + length > n) {
      // An incomplete last character where the read was cut off.
      if (!truncated) return false;
      for (size_t k = i + 1; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80) return false;
      return true;
    }
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. For E2 82 AC, 0xE2 gives 2, then 0x82, then 0x20AC, which is above the minimum of 0x800.
    uint32_t cp = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Refuses overlong forms, values past the Unicode range and surrogates, which the bit patterns
    // alone would let through.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Needs `start` no greater than the size, or the subtraction wraps. An odd last byte is dropped by
// the division: 5 bytes from start 2 give one unit.
void DecodeUTF16(const std::string& bytes, size_t start, bool bigEndian, std::u16string& out) {
  out.clear();
  size_t n = (bytes.size() - start) / 2;
  out.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    auto hi = static_cast<unsigned char>(bytes[start + 2 * k + (bigEndian ? 0 : 1)]);
    auto lo = static_cast<unsigned char>(bytes[start + 2 * k + (bigEndian ? 1 : 0)]);
    out += char16_t((hi << 8) | lo);
  }
}

std::string Detect(const std::string& bytes) {
  uchardet_t detector = uchardet_new();
  if (!detector) return {};
  std::string charset;
  if (uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
    uchardet_data_end(detector);
    // The name is copied into the string before the detector that supplied it is deleted.
    if (const char* name = uchardet_get_charset(detector)) charset = name;
  }
  uchardet_delete(detector);
  return charset;
}

}  // namespace

bool PlainTextDecoder::IsValidUTF8(const std::string& bytes, bool truncated) {
  // The leading :: is essential: without it the name would find this member itself and recurse
  // without end.
  return ::IsValidUTF8(bytes, truncated);
}

bool PlainTextDecoder::LooksLikeText(const std::string& start) {
  // The marks are tested first because UTF-16 text commonly holds NUL bytes, which LooksBinary
  // would refuse.
  if (start.compare(0, 3, "\xEF\xBB\xBF") == 0 || start.compare(0, 2, "\xFF\xFE") == 0 ||
      start.compare(0, 2, "\xFE\xFF") == 0)
    return true;
  return !LooksBinary(start);
}

bool PlainTextDecoder::Convert(const std::string& bytes, const std::string& encoding, bool truncated,
                               std::u16string& out) {
  out.clear();
  std::string from = Trim(encoding);
  if (from.empty()) return false;
  // Naming the byte order keeps iconv from writing a byte order mark, and matches the
  // little-endian read by DecodeUTF16 below.
  iconv_t cd = iconv_open("UTF-16LE", from.c_str());
  if (cd == iconv_t(-1)) return false;
  std::string converted(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* outPtr = converted.data();
  size_t outLeft = converted.size();
  bool ok = true;
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1)) continue;
    if (errno == EINVAL && truncated) break;  // incomplete last character at the cut
    if (errno == E2BIG) {
      // Resizing may move the buffer, so the write position is kept as an offset and the pointer
      // rebuilt from it. iconv has already advanced `in`, and the next round goes on from there.
      size_t used = size_t(outPtr - converted.data());
      converted.resize(converted.size() * 2);
      outPtr = converted.data() + used;
      outLeft = converted.size() - used;
      continue;
    }
    // Bytes that are invalid in this encoding fail the whole conversion, with `out` left empty, so
    // that Decode can try the next candidate.
    ok = false;
    break;
  }
  iconv_close(cd);
  if (!ok) return false;
  converted.resize(size_t(outPtr - converted.data()));
  DecodeUTF16(converted, 0, false, out);
  return true;
}

bool PlainTextDecoder::Decode(const std::string& bytes, bool truncated,
                              const std::vector<std::string>& preferredEncodings,
                              std::u16string& out, std::string* encoding) {
  out.clear();
  auto used = [&](const char* name) {
    if (encoding) *encoding = name;
    return true;
  };
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    CUTFConverter::ConvertUTF8toUTF16(bytes.data() + 3, bytes.size() - 3, out, 1);
    return used("UTF-8");
  }
  if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
    bool bigEndian = bytes[0] == '\xFE';
    DecodeUTF16(bytes, 2, bigEndian, out);
    return used(bigEndian ? "UTF-16BE" : "UTF-16LE");
  }
  // The one way Decode returns false. Everything past this point ends with some decoding.
  if (LooksBinary(bytes)) return false;
  if (IsValidUTF8(bytes, truncated)) {
    CUTFConverter::ConvertUTF8toUTF16(bytes, out, 1);
    // A character cut at the end of the read turns into U+FFFD: drop it.
    if (truncated && !out.empty() && out.back() == u'\uFFFD' &&
        static_cast<unsigned char>(bytes.back()) >= 0x80)
      out.pop_back();
    return used("UTF-8");
  }
  // The first encoding that converts without error wins, so the caller's order counts, and a
  // single-byte encoding placed early can hide those after it.
  for (const std::string& name : preferredEncodings) {
    if (Convert(bytes, name, truncated, out)) {
      if (encoding) *encoding = Trim(name);
      return true;
    }
  }
  std::string detected = Detect(bytes);
  // Pure ASCII has already passed as UTF-8, so an answer of "ASCII" cannot fit the bytes that
  // reach this line.
  if (!detected.empty() && detected != "ASCII" && Convert(bytes, detected, truncated, out)) {
    if (encoding) *encoding = detected;
    return true;
  }
  if (Convert(bytes, "WINDOWS-1252", truncated, out)) return used("WINDOWS-1252");
  // WINDOWS-1252 leaves a few byte values undefined, such as 0x81, and can fail on them.
  // ISO-8859-1 maps every byte, hence the last resort.
  Convert(bytes, "ISO-8859-1", truncated, out);
  return used("ISO-8859-1");
}
