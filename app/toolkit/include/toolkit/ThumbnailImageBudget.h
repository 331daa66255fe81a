// ThumbnailImageBudget: how many real thumbnails (not placeholders) a view of many cells keeps
// in memory. The view tells it when a cell gets a real image, draws it or loses it; after each
// draw, overBudget() names the cells to release when the view holds more real images than the
// maximum ("thumbnailsMaxThumbnailsInRAM", 1,000) and more cells than that: half the maximum,
// the least recently set or drawn first. Cells are the view's own ids. Main thread only.
#pragma once

#include <QHash>
#include <QList>
#include <cstdint>

class ThumbnailImageBudget {
public:
  using CellId = quint64;

  explicit ThumbnailImageBudget(int maximum);

  void imageSet(CellId cell);      // the cell holds a new real image
  void imageDrawn(CellId cell);    // its real image was drawn
  void imageCleared(CellId cell);  // it no longer holds one
  int count() const { return int(mLastUsed.size()); }

  // The cells whose images the view releases now (they are forgotten here); `cellCount` is the
  // number of cells the view holds.
  QList<CellId> overBudget(int cellCount);

private:
  int mMaximum;
  std::uint64_t mClock = 0;  // a use counter: orders uses within one second too
  QHash<CellId, std::uint64_t> mLastUsed;
};
