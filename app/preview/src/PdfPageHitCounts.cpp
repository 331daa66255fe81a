/*
 * Counts the hits of one page by search word. Word indexes outside 0 to kMaxWords - 1 are dropped
 * when added and read as zero, so callers need no range check.
 */
#include "preview/PdfPageHitCounts.h"

#include <algorithm>
#include <numeric>

void PdfPageHitCounts::addOccurrence(int64_t word) {
  if (word >= 0 && word < kMaxWords) ++mCounts[size_t(word)];
}

uint64_t PdfPageHitCounts::countOccurrences(int64_t word) const {
  return word >= 0 && word < kMaxWords ? mCounts[size_t(word)] : 0;
}

uint64_t PdfPageHitCounts::countTotalOccurrences() const {
  return std::accumulate(mCounts.begin(), mCounts.end(), uint64_t(0));
}

int PdfPageHitCounts::wordsWithHits() const {
  return int(std::count_if(mCounts.begin(), mCounts.end(), [](uint64_t n) { return n > 0; }));
}
