// ThumbnailSheetLayout: the arithmetic of a thumbnail sheet: how many columns a width holds,
// the zoom slider's mapping to thumbnail widths (0 → 32 points, 0.5 → 147, 1 → 512, on a
// logarithmic curve so that small sizes get more of the slider), and where each cell, image
// and label goes. Pure functions: any thread.
#pragma once

#include <QList>
#include <QRect>
#include <QSizeF>

namespace ThumbnailSheetLayout {
constexpr int kMargin = 10;        // around and between the cells
constexpr int kMinimumWidth = 32;  // the slider's left end
constexpr int kWidthRange = 480;   // from the left end to the right end (512)

// Columns of a fixed-width layout: as many thumbnails of `width` as `sheetWidth` holds, at least 1.
int columnsFor(double sheetWidth, double width);
// The thumbnail width of a slider value from 0 to 1, and the slider value of a width.
int widthForSlider(double value);
double sliderForWidth(double width);

// What one cell needs for the layout: its natural size and the height of its label.
struct CellSize {
  QSizeF original;
  double labelHeight = 0;
};
// Where one cell goes: the image rectangle and the cell around it (the hit area, which
// also spans half of the gaps).
struct CellRects {
  QRect image;
  QRect cell;
};
struct Result {
  int columns = 1;
  double scale = 1;
  int height = 0;  // of the whole sheet, down to the last label
  QList<CellRects> cells;
};

// Lays out `cells` in display order, row after row, on a sheet `sheetWidth` wide.
// `columns` > 0 asks for that many columns (their width follows); otherwise thumbnails are
// `width` points wide and the columns follow. `largest` is the reference natural size (the
// width `width` is measured against).
Result layOut(const QList<CellSize>& cells, double sheetWidth, double width, int columns, double largest);
// The label rectangle of a cell laid out as above: under its image box, as wide as the cell.
QRect labelRect(const CellRects& rects, double labelHeight);
}  // namespace ThumbnailSheetLayout
