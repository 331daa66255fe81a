// CBase64: the standard Base64 alphabet (RFC 4648, with "=" padding).
//
// Stateless; safe for concurrent access. Used for stored secrets, random keys and the
// <data> values of property lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CBase64 {
public:
  // One line of Base64 text, padded, without line breaks.
  static std::string Encode(const void* bytes, size_t length);
  static std::string Encode(std::string_view bytes) { return Encode(bytes.data(), bytes.size()); }

  // The bytes of `text`. ASCII white space (line breaks included) is skipped; any other
  // character outside the alphabet, a misplaced "=", or a length that is not a whole number
  // of groups gives nullopt. Missing trailing padding is accepted.
  static std::optional<std::string> Decode(std::string_view text);

  // True when `text` is non-empty, padded Base64 of the standard alphabet with no white space.
  static bool IsBase64(std::string_view text);
};
