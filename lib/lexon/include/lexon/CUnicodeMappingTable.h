// CUnicodeMappingTable: compares texts under an exact-string ignore mask and finds a token in
// a text while reporting the position in the ORIGINAL text.
//
// What each mask bit ignores (the option letters c, d, p, b, m, k of an exact-string term;
// the same folding as the index tokenizer, lexon/Tokenizer.h):
//   0x01 "c"  case (Unicode full case folding: "Straße" equals "STRASSE")
//   0x02 "d"  diacritics and accents ("résumé" equals "resume"; also ø, ł, đ, ħ, ı)
//   0x04 "p"  punctuation ("e-mail" equals "email", "U.S.A." equals "USA")
//   0x08 "b"  blanks: white space and line breaks ("New York" equals "NewYork")
//   0x10 "m"  compatibility forms: full- and half-width forms, ligatures, superscripts
//             ("ﬁle" equals "file", "ＡＢＣ" equals "ABC")
//   0x20 "k"  kana: katakana equals hiragana
// A mask of 0 compares code units exactly. Other bits are ignored.
//
// Immutable after construction; safe for concurrent access. The tables handed out by
// CLexon::MappingTableForExactStringIgnoreMask live until the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CUnicodeMappingTable {
public:
  explicit CUnicodeMappingTable(uint32_t ignoreMask);

  uint32_t IgnoreMask() const { return mMask; }

  // The text with the ignored differences taken out (idempotent).
  std::u16string MapText(std::u16string_view text) const;

  // A text mapped piece by piece (a character with its combining marks is one piece), with
  // the piece of the original text each mapped code unit came from.
  struct MappedText {
    std::u16string text;
    std::vector<uint32_t> sourceStart;  // per mapped code unit: start of its piece
    std::vector<uint32_t> sourceEnd;    // per mapped code unit: end of its piece
  };
  void MapTextWithOffsets(std::u16string_view text, MappedText& out) const;

  // The first occurrence of `token` (mapped here; mapping an already mapped token changes
  // nothing) in `text` that starts at or after code unit `from` of the original text.
  // True when found, with its position and length in code units of the original text. An
  // empty token (or one that maps to nothing) is never found.
  bool FindMappedText(std::u16string_view text, std::u16string_view token, size_t from,
                      size_t& position, size_t& length) const;
  // Every non-overlapping occurrence, in text order, at most maxHits of them (0 = all), as
  // {position, length} in the original text. Maps the text once.
  void FindAllMappedText(std::u16string_view text, std::u16string_view token,
                         std::vector<std::pair<uint32_t, uint32_t>>& hits,
                         size_t maxHits = 0) const;
  // The same over a text mapped once for many tokens (mappedToken from MapText).
  static void FindAllInMapped(const MappedText& text, std::u16string_view mappedToken,
                              std::vector<std::pair<uint32_t, uint32_t>>& hits,
                              size_t maxHits = 0);

private:
  uint32_t mMask;
  char16_t mAscii[128];  // mapping of each ASCII character; 0 = dropped
};
