/*
 * Sorts search occurrences into counters by page and works out which pages to list, and in what
 * order. setPageCount has to come first, since setOccurrences skips occurrences on pages beyond
 * the current count.
 */
#include "preview/PdfPageHits.h"

#include <algorithm>

void PdfPageHits::setPageCount(int pageCount) { mPages = QList<PdfPageHitCounts>(std::max(0, pageCount)); }

void PdfPageHits::setOccurrences(const QList<Occurrence>& occurrences) {
  for (PdfPageHitCounts& counts : mPages) counts.reset();
  for (const Occurrence& occurrence : occurrences)
    if (occurrence.page >= 0 && occurrence.page < mPages.size())
      mPages[qsizetype(occurrence.page)].addOccurrence(occurrence.searchItemIdx);
}

const PdfPageHitCounts& PdfPageHits::page(int page) const {
  static const PdfPageHitCounts kNone;
  return page >= 0 && page < mPages.size() ? mPages[page] : kNone;
}

QList<int> PdfPageHits::shownPages(bool hideWithoutHits, bool sortByHits) const {
  QList<int> shown;
  for (int i = 0; i < mPages.size(); ++i)
    if (!hideWithoutHits || mPages[i].countTotalOccurrences() > 0) shown << i;
  // Hiding would leave an empty list when no page has a hit, so all pages are listed instead.
  if (shown.isEmpty()) {
    for (int i = 0; i < mPages.size(); ++i) shown << i;
    return shown;  // nothing to sort when no page has a hit
  }
  // The stable sort keeps pages with equal counts in page order: counts 2, 5, 2 give pages 1, 0,
  // 2.
  if (sortByHits)
    std::stable_sort(shown.begin(), shown.end(), [this](int a, int b) {
      return mPages[a].countTotalOccurrences() > mPages[b].countTotalOccurrences();
    });
  return shown;
}
