// Occurrence: one listed hit of the preview: its excerpt (with the hit's range in it), the
// index of its search word, and where it is in the shown text (and, in a PDF document, on
// which page and where on it). A plain value.
#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>

#include "preview/HitExtractor.h"

struct Occurrence {
  QString excerpt;
  HitExtractor::Range excerptHit;  // the hit inside the excerpt
  int64_t searchItemIdx = 0;
  qsizetype location = 0, length = 0;  // in the shown text, UTF-16 code units
  int64_t page = 0;                    // PDF: the page's index; 0 in other documents
  QRectF rect;                         // PDF: the hit on that page, in points from its top left
};
