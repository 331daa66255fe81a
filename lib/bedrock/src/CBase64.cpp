/*
 * Turns bytes into padded Base64 text and back, without line breaks on output. Encode takes three
 * bytes at a time into a 24-bit number and cuts it into four sextets; Decode collects sextets the
 * other way and returns nullopt for text it can't read. Decode skips white space and takes text
 * without its padding, while IsBase64 first rules out both and then lets Decode judge the rest.
 */
#include "bedrock/CBase64.h"

namespace {

const char sAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string CBase64::Encode(const void* bytes, size_t length) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
    out += sAlphabet[(v >> 18) & 63];
    out += sAlphabet[(v >> 12) & 63];
    out += sAlphabet[(v >> 6) & 63];
    out += sAlphabet[v & 63];
  }
  if (size_t rest = length - i) {
    uint32_t v = uint32_t(in[i]) << 16;
    if (rest == 2) v |= uint32_t(in[i + 1]) << 8;
    out += sAlphabet[(v >> 18) & 63];
    out += sAlphabet[(v >> 12) & 63];
    out += rest == 2 ? sAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> CBase64::Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t group = 0;
  int count = 0;    // sextets in the current group
  int padding = 0;  // "=" seen; only more padding and white space may follow
  for (char c : text) {
    if (IsSpace(c)) continue;
    if (c == '=') {
      // Padding may only follow two or three sextets and may not take the group past four
      // characters.
      if (count < 2 || count + padding >= 4) return std::nullopt;
      ++padding;
      continue;
    }
    int v = ValueOf(c);
    if (v < 0 || padding) return std::nullopt;
    group = (group << 6) | uint32_t(v);
    if (++count == 4) {
      out += char(group >> 16);
      out += char(group >> 8);
      out += char(group);
      group = 0;
      count = 0;
    }
  }
  // Padding may be left out, but once begun it must fill the group.
  if (padding && count + padding != 4) return std::nullopt;
  switch (count) {
    case 0: break;
    case 1: return std::nullopt;
    // Two sextets carry 12 bits, so the low 4 are dropped: "QQ" gives 16 and 16, group 1040, and
    // 1040 >> 4 is 65, "A".
    case 2: out += char(group >> 4); break;
    case 3:
      out += char(group >> 10);
      out += char(group >> 2);
      break;
  }
  return out;
}

bool CBase64::IsBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  for (char c : text)
    if (IsSpace(c)) return false;
  return Decode(text).has_value();
}
