// PlainTextDecoder: bytes of a file that may be plain text → UTF-16 text.
//
// Stateless; safe for concurrent access. Throws std::bad_alloc only.
#pragma once

#include <string>
#include <vector>

class PlainTextDecoder {
public:
  // Decodes `bytes` into `out` (replaced). `truncated` says that the bytes are the start of a
  // longer file, so an incomplete last character is dropped instead of failing. Order: a byte
  // order mark (UTF-8, UTF-16 LE/BE); text that is not binary and valid UTF-8; the first of
  // `preferredEncodings` (IANA names, trimmed) that decodes every byte; the encoding that
  // uchardet detects; Windows-1252 / ISO-8859-1. Returns false, with `out` empty, for
  // binary data (NUL bytes or many control characters without a byte order mark).
  // `encoding` (may be null) receives the name of the encoding used.
  static bool Decode(const std::string& bytes, bool truncated,
                     const std::vector<std::string>& preferredEncodings, std::u16string& out,
                     std::string* encoding = nullptr);

  // Whether the first bytes of a file (`start`) look like text: a byte order mark, or no NUL
  // byte and few control characters.
  static bool LooksLikeText(const std::string& start);

  // Whether `bytes` are well-formed UTF-8 throughout (no overlong forms, surrogates or code
  // points past U+10FFFF); with `truncated`, an incomplete last character is allowed.
  static bool IsValidUTF8(const std::string& bytes, bool truncated = false);

  // Converts every byte of `bytes` from `encoding` (an iconv/IANA name) into `out`; false
  // (and `out` empty) when the name is unknown or a byte sequence is invalid.
  static bool Convert(const std::string& bytes, const std::string& encoding, bool truncated,
                      std::u16string& out);
};
