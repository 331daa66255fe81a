/*
 * Tracks which cells hold an image and how recently each was used, by a counter that rises with
 * each use instead of by time. When there are too many, overBudget picks the least recently used
 * cells, forgets them and returns them to the caller.
 */
#include "toolkit/ThumbnailImageBudget.h"

#include <algorithm>
#include <utility>
#include <vector>

ThumbnailImageBudget::ThumbnailImageBudget(int maximum) : mMaximum(std::max(0, maximum)) {}

void ThumbnailImageBudget::imageSet(CellId cell) { mLastUsed.insert(cell, ++mClock); }

void ThumbnailImageBudget::imageDrawn(CellId cell) {
  // Drawing refreshes a known cell but does not add one.
  const auto used = mLastUsed.find(cell);
  if (used != mLastUsed.end()) *used = ++mClock;
}

void ThumbnailImageBudget::imageCleared(CellId cell) { mLastUsed.remove(cell); }

QList<ThumbnailImageBudget::CellId> ThumbnailImageBudget::overBudget(int cellCount) {
  if (count() <= mMaximum || cellCount <= mMaximum) return {};
  std::vector<std::pair<std::uint64_t, CellId>> byUse;
  byUse.reserve(mLastUsed.size());
  for (auto it = mLastUsed.cbegin(); it != mLastUsed.cend(); ++it) byUse.emplace_back(it.value(), it.key());
  // Releases half the maximum in one go, so the next few images do not trigger another round: with
  // a maximum of 100 and 101 entries, the 50 oldest go and 51 stay.
  const std::size_t released = std::min<std::size_t>(std::size_t(mMaximum / 2), byUse.size());
  std::partial_sort(byUse.begin(), byUse.begin() + std::ptrdiff_t(released), byUse.end());
  QList<CellId> cells;
  cells.reserve(qsizetype(released));
  for (std::size_t i = 0; i < released; ++i) {
    cells.append(byUse[i].second);
    mLastUsed.remove(byUse[i].second);
  }
  return cells;
}
