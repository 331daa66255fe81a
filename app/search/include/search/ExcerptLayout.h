// ExcerptLayout: a result's excerpt laid out for drawing, its hits in the bold font: on one
// line cut at the tail (the multi-column table), or wrapped at word boundaries into a height
// (the compact list), the last visible line ending in an ellipsis when text remains.
// ExcerptLayoutCache keeps one per row. Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QTextLayout>

#include "search/ExcerptText.h"

class QPainter;

class ExcerptLayout {
public:
  // With `maxHeight` > 0 the excerpt wraps into `width` and as many lines as fit that height
  // (at least one); otherwise it takes one line.
  ExcerptLayout(const FormattedExcerpt& excerpt, const QFont& font, const QFont& boldFont, double width,
                double maxHeight);

  // The height of the excerpt wrapped into `width` with no bound, and the width of its widest
  // line (what a cell fitting a column to its excerpt measures).
  static double wrappedHeight(const FormattedExcerpt& excerpt, const QFont& font, const QFont& boldFont, double width,
                              double* widestLine);

  // Whether this is the layout those arguments would make.
  bool isFor(const FormattedExcerpt& excerpt, const QFont& font, const QFont& boldFont, double width,
             double maxHeight) const;
  // The height of the first line (what a one-line cell centres).
  double lineHeight() const;
  // Whether text remains beyond the area (the drawing ends in an ellipsis).
  bool isCut() const { return mMore; }
  // Draws the text from `origin` in the painter's pen, hits in `hitColor` (when valid),
  // clipped to `area`; a cut shows as an ellipsis inside `area`.
  void draw(QPainter* painter, const QPointF& origin, const QRectF& area, const QColor& hitColor) const;

private:
  FormattedExcerpt mExcerpt;
  QFont mFont, mBoldFont;
  double mWidth, mMaxHeight;
  QTextLayout mLayout;
  int mVisible = 0;   // the lines laid out within the height
  bool mMore = false;  // text remains after the last of them
};
