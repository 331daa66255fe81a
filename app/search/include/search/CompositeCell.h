// CompositeCell: one match of the compact result list in one cell: the file's icon, its name
// followed by its location, a relevance bar, the size and date, and below them lines of
// excerpt with the hits in bold. Four arrangements (setLayout):
//   0  one line: name, date, size and the bar at the right; the excerpt below, full width;
//   1  two lines: the name, then date, size and bar; the excerpt below both;
//   2  a right column beside name and excerpt: bar, size, date one under the other;
//   3  the name over the full width; the right column starts on the second line.
// It reads each row from the model (MatchesModel's roles) as it draws; a row whose infos
// have not arrived is drawn empty and asked for again. Main thread only.
#pragma once

#include <QColor>
#include <QRectF>
#include <QStyledItemDelegate>

#include "search/ExcerptLayoutCache.h"

class CompositeCell : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit CompositeCell(QObject* parent = nullptr);

  // The arrangement, the excerpt lines a row is made for and the line heights of the name
  // and excerpt fonts (points); the size/date width is measured again with the next font.
  void setLayout(int layout, int excerptLines, double fontLineHeight, double excerptFontLineHeight);
  int layout() const { return mLayout; }
  int excerptLines() const { return mExcerptLines; }
  void setFonts(const QFont& nameFont, const QFont& excerptFont, const QFont& excerptBoldFont);
  void setExcerptColors(const QColor& base, const QColor& bold);
  // Horizontal grid lines under each row.
  void setDrawsGrid(bool grid) { mDrawsGrid = grid; }
  bool drawsGrid() const { return mDrawsGrid; }
  // The height of every row (points).
  void setRowHeight(int height) { mRowHeight = height; }
  int rowHeight() const { return mRowHeight; }

  struct Rects {
    QRectF image, text, size, date, excerpt;
  };
  // The rectangles of a cell's frame (top-left origin).
  Rects rectsForFrame(const QRectF& frame) const;
  // The relevance bar of a rank (0 to 1) in a cell's frame; empty below 2/35.
  QRectF relevanceBarRect(const QRectF& frame, float rank) const;
  // Whether a row of height H draws its excerpt.
  bool excerptFits(double height) const;
  // The width D of the size and date fields (at least 55 points).
  double sizeDateWidth() const;

  // The natural size of a row in a column `columnWidth` wide with rows `rowHeight` high (0,
  // 0: in no table): the name line's width with the fixed fields, widened to the narrowest
  // width at which the excerpt still fits its lines.
  QSizeF naturalSize(const QModelIndex& index, double columnWidth, double rowHeight) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  void measureSizeDateWidth() const;

  int mLayout = 0;
  int mExcerptLines = 0;
  double mFontLineHeight = 16, mExcerptFontLineHeight = 14;
  QFont mNameFont, mExcerptFont, mExcerptBoldFont;
  QColor mExcerptBaseColor, mExcerptBoldColor;
  bool mDrawsGrid = false;
  int mRowHeight = 17;
  // The laid-out excerpt of each row drawn (a repaint draws it again as it is).
  mutable ExcerptLayoutCache mExcerptLayouts;
  mutable double mSizeDateWidth = 55;
  mutable bool mSizeDateWidthCalculated = false;
};
