// PdfPageHitCounts: how many hits of each search word one page of a PDF holds. Words are
// counted by their index in the search; only the first kMaxWords are counted (a search of more
// words leaves the others out of the page thumbnails' badges). A plain value.
#pragma once

#include <array>
#include <cstdint>

class PdfPageHitCounts {
public:
  static constexpr int kMaxWords = 20;

  // One hit of word `word`; an index outside 0…kMaxWords-1 is not counted.
  void addOccurrence(int64_t word);
  // The hits of word `word` (0 outside 0…kMaxWords-1).
  uint64_t countOccurrences(int64_t word) const;
  // The hits of all words.
  uint64_t countTotalOccurrences() const;
  // How many words have at least one hit.
  int wordsWithHits() const;
  void reset() { mCounts.fill(0); }

  bool operator==(const PdfPageHitCounts& other) const = default;

private:
  std::array<uint64_t, kMaxWords> mCounts{};
};
