// PdfOutline: a PDF's outline (table of contents) as plain values, read with the document off
// the main thread (PdfOutlineReader): each entry's label, the page and height its destination
// points to (points from the page's top) and its children. Poppler's own outline items may not
// outlive their document, so the viewer keeps these instead.
#pragma once

#include <QList>
#include <QString>

struct PdfOutlineEntry {
  QString label;
  // The destination's page index; -1 when the entry points nowhere in the document.
  int page = -1;
  double y = 0;
  QList<PdfOutlineEntry> children;
};
using PdfOutline = QList<PdfOutlineEntry>;
