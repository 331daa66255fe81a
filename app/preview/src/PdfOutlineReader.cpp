/*
 * Walks the document's outline depth first and copies label, target page and height of its items
 * into nested plain entries.
 */
#include "PdfOutlineReader.h"

#include <poppler-qt6.h>

namespace {
PdfOutlineEntry Entry(const Poppler::Document& document, const Poppler::OutlineItem& item) {
  PdfOutlineEntry entry;
  entry.label = item.name();
  const QSharedPointer<const Poppler::LinkDestination> destination = item.destination();
  // Poppler counts pages from 1 and the entry from 0, so page 3 becomes 2. A destination outside
  // the document leaves the entry's page and y at their defaults.
  if (destination && destination->pageNumber() >= 1 && destination->pageNumber() <= document.numPages()) {
    entry.page = destination->pageNumber() - 1;
    // Poppler gives the top as a fraction of the page from its top edge.
    if (destination->isChangeTop()) {
      std::unique_ptr<Poppler::Page> page = document.page(entry.page);
      // Height in points from the top: 0.25 on a page of 800 points gives 200.
      if (page) entry.y = std::clamp(destination->top(), 0.0, 1.0) * page->pageSizeF().height();
    }
  }
  for (const Poppler::OutlineItem& child : item.children()) entry.children << Entry(document, child);
  return entry;
}
}  // namespace

PdfOutline PdfOutlineReader::read(const Poppler::Document& document) {
  PdfOutline outline;
  for (const Poppler::OutlineItem& item : document.outline()) outline << Entry(document, item);
  return outline;
}
