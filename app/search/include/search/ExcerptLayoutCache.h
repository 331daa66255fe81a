// ExcerptLayoutCache: the excerpt layout of each result row, kept between repaints, so that an
// unchanged row draws without being laid out again (at most 512 rows; the least recently used
// go first). Owned by the cell that draws the rows; main thread only.
#pragma once

#include <QCache>

#include "search/ExcerptLayout.h"

class ExcerptLayoutCache {
public:
  // The layout of `row`'s excerpt, laid out again only when the row's excerpt, the fonts or
  // the room changed. Valid until the next call.
  const ExcerptLayout& layout(int row, const FormattedExcerpt& excerpt, const QFont& font, const QFont& boldFont,
                              double width, double maxHeight = 0);
  void clear() { mLayouts.clear(); }

private:
  QCache<int, ExcerptLayout> mLayouts{512};
};
