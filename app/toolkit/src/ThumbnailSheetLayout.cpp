/*
 * Computes the grid's geometry without keeping state: layOut turns original sizes into image and
 * cell boxes under one common scale, and two functions convert between slider value and thumbnail
 * width. The boxes are in content coordinates, counted from the top of the sheet.
 */
#include "toolkit/ThumbnailSheetLayout.h"

#include <algorithm>
#include <cmath>

namespace ThumbnailSheetLayout {
namespace {
int Round(double value) { return int(std::trunc(value + 0.5)); }
}  // namespace

int columnsFor(double sheetWidth, double width) {
  // n columns need n widths and n + 1 margins. With a margin of 10, a sheet of 450 and a width of
  // 100, 440 / 110 gives 4.
  return std::max(1, int(std::trunc((sheetWidth - kMargin) / (width + kMargin))));
}

int widthForSlider(double value) {
  // Single precision, as the slider keeps its value.
  const float share = (std::pow(10.0f, float(value)) - 1.0f) / 9.0f;
  // Value 0 gives the minimum width and 1 the full range; 0.5 gives a share of about 0.24, so the
  // slider is finer at small sizes.
  return int(std::trunc(kMinimumWidth + kWidthRange * share));
}

// The inverse of widthForSlider, apart from its truncation.
double sliderForWidth(double width) {
  const float share = float(width - kMinimumWidth) / float(kWidthRange);
  return std::log10(1.0f + 9.0f * share);
}

QRect labelRect(const CellRects& rects, double labelHeight) {
  // QRect's bottom() is the last row of pixels inside, hence the 1; the 5 is the gap.
  return QRect(rects.cell.x(), rects.image.bottom() + 1 + 5, rects.cell.width(), int(std::trunc(labelHeight)));
}

Result layOut(const QList<CellSize>& cells, double sheetWidth, double width, int columns, double largest) {
  Result result;
  if (cells.isEmpty() || largest <= 0) return result;
  if (columns > 0) {
    result.columns = columns;
    result.scale = (sheetWidth - kMargin * (columns + 1)) / (columns * largest);
  } else {
    result.columns = columnsFor(sheetWidth, width);
    result.scale = width / largest;
  }
  const int n = result.columns;
  const double c = largest * result.scale;
  // Spare width is shared among n + 1 gaps: 450 with four cells of 100 leaves 10 each. Cell boxes
  // are c + g wide and start at g / 2, so neighbours touch.
  const double g = (sheetWidth - n * c) / (n + 1);
  double y = kMargin;
  for (int first = 0; first < cells.size(); first += n) {
    const int last = std::min<int>(int(cells.size()), first + n);
    double imageHeight = 0, labelHeight = 0;
    for (int i = first; i < last; ++i) {
      imageHeight = std::max(imageHeight, cells[i].original.height() * result.scale);
      labelHeight = std::max(labelHeight, cells[i].labelHeight);
    }
    const double rowHeight = imageHeight + kMargin + labelHeight;
    for (int i = first; i < last; ++i) {
      const int k = i - first;
      const double sw = cells[i].original.width() * result.scale;
      const double sh = cells[i].original.height() * result.scale;
      CellRects rects;
      // Centres the image in its column and in the height of the row's tallest image.
      rects.image = QRect(Round(std::trunc((k + 1) * g) + k * c + (c - sw) / 2), Round(y + imageHeight / 2 - sh / 2),
                          Round(sw), Round(sh));
      rects.cell = QRect(Round(k * (c + g) + g / 2), Round(y - 5), Round(c + g), Round(rowHeight));
      const QRect label = labelRect(rects, cells[i].labelHeight);
      result.height = std::max(result.height, label.y() + label.height());
      result.cells.append(rects);
    }
    y += rowHeight;
  }
  return result;
}
}  // namespace ThumbnailSheetLayout
