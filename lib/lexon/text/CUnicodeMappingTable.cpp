/*
 * Folds text under one ignore mask and remembers, for each UTF-16 unit of the result, the source
 * range it came from, so that a search in the folded text can report ranges of the original.
 * MapTextWithOffsets fills three parallel arrays, and FindAllInMapped searches them and turns
 * matches back into source positions. The text and the token must be folded with the same mask,
 * which the two callers at the end ensure by using one table for both.
 */
#include "lexon/CUnicodeMappingTable.h"

#include "lexon/Tokenizer.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <functional>

namespace {

bool IsMark(UChar32 c) {
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

}  // namespace

CUnicodeMappingTable::CUnicodeMappingTable(uint32_t ignoreMask)
    : mMask(ignoreMask & Tokenizer::kAllIgnoreBits) {
  // Folding each ASCII character once here spares MapTextWithOffsets a FoldText call and a string
  // for each plain ASCII character.
  for (char16_t c = 0; c < 128; ++c) {
    const std::u16string folded = Tokenizer::FoldText(std::u16string_view(&c, 1), mMask);
    // An ASCII character folds to at most one ASCII character (or to nothing).
    mAscii[c] = folded.empty() ? 0 : folded[0];
  }
  // NUL maps to itself; 0 in the table means "dropped" for every other character.
}

std::u16string CUnicodeMappingTable::MapText(std::u16string_view text) const {
  return Tokenizer::FoldText(text, mMask);
}

void CUnicodeMappingTable::MapTextWithOffsets(std::u16string_view text, MappedText& out) const {
  out.text.clear();
  out.sourceStart.clear();
  out.sourceEnd.clear();
  out.text.reserve(text.size());
  out.sourceStart.reserve(text.size());
  out.sourceEnd.reserve(text.size());
  const int32_t length = int32_t(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U16_NEXT(text.data(), i, length, c);
    // A piece is one character with the combining marks after it: folding is local to it.
    while (i < length) {
      int32_t j = i;
      UChar32 next;
      U16_NEXT(text.data(), j, length, next);
      if (!IsMark(next)) break;
      i = j;
    }
    // An ASCII letter followed by a mark has a longer piece and must take the FoldText path, as
    // the table knows only the bare letter.
    if (i - start == 1 && c < 128) {
      const char16_t mapped = c == 0 ? 0 : mAscii[c];
      if (mapped != 0 || c == 0) {
        out.text.push_back(mapped);
        out.sourceStart.push_back(uint32_t(start));
        out.sourceEnd.push_back(uint32_t(i));
      }
      continue;
    }
    // Each unit of an expansion gets the range of the whole piece: if "ß" at 4 folds to "ss", both
    // units carry [4, 5). A piece that folds to nothing adds no unit.
    const std::u16string folded = Tokenizer::FoldText(text.substr(size_t(start), size_t(i - start)), mMask);
    for (char16_t unit : folded) {
      out.text.push_back(unit);
      out.sourceStart.push_back(uint32_t(start));
      out.sourceEnd.push_back(uint32_t(i));
    }
  }
}

// Appends (position, length) pairs in source units to hits without clearing it; a maxHits of 0
// means no limit.
void CUnicodeMappingTable::FindAllInMapped(const MappedText& text, std::u16string_view mappedToken,
                                           std::vector<std::pair<uint32_t, uint32_t>>& hits,
                                           size_t maxHits) {
  // An empty token would match everywhere, and last would fall before first.
  if (mappedToken.empty() || mappedToken.size() > text.text.size()) return;
  const std::boyer_moore_horspool_searcher searcher(mappedToken.begin(), mappedToken.end());
  auto from = text.text.begin();
  size_t found = 0;
  while (true) {
    const auto at = std::search(from, text.text.end(), searcher);
    if (at == text.text.end()) break;
    const size_t first = size_t(at - text.text.begin());
    const size_t last = first + mappedToken.size() - 1;
    const uint32_t position = text.sourceStart[first];
    hits.emplace_back(position, text.sourceEnd[last] - position);
    if (maxHits && ++found >= maxHits) break;
    // Go on after the piece the match ended in, so that hits never overlap in the source.
    size_t next = last + 1;
    while (next < text.text.size() && text.sourceStart[next] < text.sourceEnd[last]) ++next;
    // With "strasse" from "Straße", the token "s" hits the first "s" of the "ß" at 4; the second
    // has source start 4, below the end 5, and is skipped.
    from = text.text.begin() + ptrdiff_t(next);
  }
}

void CUnicodeMappingTable::FindAllMappedText(std::u16string_view text, std::u16string_view token,
                                             std::vector<std::pair<uint32_t, uint32_t>>& hits,
                                             size_t maxHits) const {
  const std::u16string mappedToken = MapText(token);
  if (mappedToken.empty()) return;
  MappedText mapped;
  MapTextWithOffsets(text, mapped);
  FindAllInMapped(mapped, mappedToken, hits, maxHits);
}

bool CUnicodeMappingTable::FindMappedText(std::u16string_view text, std::u16string_view token,
                                          size_t from, size_t& position, size_t& length) const {
  // A from equal to the text size is valid and finds nothing. On failure position and length keep
  // their old values.
  if (from > text.size()) return false;
  const std::u16string mappedToken = MapText(token);
  if (mappedToken.empty()) return false;
  MappedText mapped;
  MapTextWithOffsets(text.substr(from), mapped);
  std::vector<std::pair<uint32_t, uint32_t>> hits;
  FindAllInMapped(mapped, mappedToken, hits, 1);
  if (hits.empty()) return false;
  // The hit counts from the start of the substring, so from is added back.
  position = from + hits[0].first;
  length = hits[0].second;
  return true;
}
