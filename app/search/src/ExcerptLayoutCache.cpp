/*
 * Keeps one laid-out excerpt per result row and builds it again only when the row's text, fonts,
 * width or height limit no longer match.
 */
#include "search/ExcerptLayoutCache.h"

const ExcerptLayout& ExcerptLayoutCache::layout(int row, const FormattedExcerpt& excerpt, const QFont& font,
                                                const QFont& boldFont, double width, double maxHeight) {
  ExcerptLayout* cached = mLayouts.object(row);
  if (cached && cached->isFor(excerpt, font, boldFont, width, maxHeight)) return *cached;
  auto* made = new ExcerptLayout(excerpt, font, boldFont, width, maxHeight);
  mLayouts.insert(row, made);
  return *made;
}
