// PdfPageHits: the hits of a PDF's search counted per page and per search word, and which
// pages the page thumbnails show in which order: every page in page order, or only the pages
// with hits, or the pages with the most hits first. Hiding never leaves nothing to show: with
// no page holding a hit every page is shown, in page order. A plain value; no widgets.
#pragma once

#include <QList>

#include "preview/Occurrence.h"
#include "preview/PdfPageHitCounts.h"

class PdfPageHits {
public:
  // `pageCount` pages, none with a hit.
  void setPageCount(int pageCount);
  int pageCount() const { return int(mPages.size()); }
  // Counts `occurrences` again from zero; an occurrence on a page outside the document is not
  // counted.
  void setOccurrences(const QList<Occurrence>& occurrences);
  // The counts of `page` (all zero outside the document).
  const PdfPageHitCounts& page(int page) const;

  // The pages to show, as page indexes in the order to show them. With `sortByHits` the pages
  // with more hits come first; pages with as many hits keep their page order.
  QList<int> shownPages(bool hideWithoutHits, bool sortByHits) const;

private:
  QList<PdfPageHitCounts> mPages;
};
