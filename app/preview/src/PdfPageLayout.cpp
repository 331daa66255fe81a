/*
 * Places pages on a canvas in pixels, singly or in pairs, one row at a time or all rows below each
 * other, and maps page coordinates onto it. The constructor does the placing: it groups the pages
 * into rows, finds the widest row, then stacks the displayed rows downwards. Pages of other rows
 * keep an empty rectangle, which pagesIn and mapFromPage take as not shown. fitScale uses the same
 * grouping, so its scale suits the layout built with it.
 */
#include "preview/PdfPageLayout.h"

#include <algorithm>

namespace {
bool TwoUp(PdfPageLayout::DisplayMode mode) {
  return mode == PdfPageLayout::kTwoUp || mode == PdfPageLayout::kTwoUpContinuous;
}

bool Continuous(PdfPageLayout::DisplayMode mode) {
  return mode == PdfPageLayout::kSinglePageContinuous || mode == PdfPageLayout::kTwoUpContinuous;
}

// Width and height change places at 90 and 270 degrees and stay at 0 and 180.
QSizeF Turned(const QSizeF& size, int rotation) { return rotation % 180 ? size.transposed() : size; }

// The rows of pages: pairs in the two-page modes (book mode puts the first page alone).
QVector<QVector<int>> Rows(int pageCount, const PdfPageLayout::Options& options) {
  QVector<QVector<int>> rows;
  if (!TwoUp(options.mode)) {
    for (int i = 0; i < pageCount; ++i) rows.append(QVector<int>{i});
    return rows;
  }
  // Five pages in book mode give {0}, {1, 2}, {3, 4}, and without it {0, 1}, {2, 3}, {4}.
  int i = 0;
  if (options.book && pageCount > 0) rows.append(QVector<int>{i++});
  for (; i < pageCount; i += 2) rows.append(i + 1 < pageCount ? QVector<int>{i, i + 1} : QVector<int>{i});
  return rows;
}
}  // namespace

PdfPageLayout::PdfPageLayout(const QVector<QSizeF>& pageSizes, const Options& options)
    : mSizes(pageSizes), mOptions(options), mRects(pageSizes.size()) {
  const double gap = options.pageBreaks ? kGap : 0.0;
  const double scale = options.pixelsPerPoint;
  const QVector<QVector<int>> rows = Rows(int(pageSizes.size()), options);
  const int current = std::clamp(options.currentPage, 0, std::max(0, int(pageSizes.size()) - 1));
  // Rows that are not displayed count too, so the content keeps its width when another row is
  // shown.
  double widest = 0;
  for (const QVector<int>& row : rows) {
    double width = gap * (row.size() - 1);
    for (int page : row) width += rotatedSize(page).width() * scale;
    widest = std::max(widest, width);
  }
  // At least as wide as the viewport, so that narrow pages are centred in it.
  const double contentWidth = std::max(widest + 2 * gap, options.viewportWidth);
  double y = gap;
  for (const QVector<int>& row : rows) {
    if (!Continuous(options.mode) && !row.contains(current)) continue;
    double width = gap * (row.size() - 1), height = 0;
    for (int page : row) {
      width += rotatedSize(page).width() * scale;
      height = std::max(height, rotatedSize(page).height() * scale);
    }
    // A single page of a book's first row sits where the right-hand page would be.
    double x = (contentWidth - width) / 2;
    if (TwoUp(options.mode) && options.book && row.size() == 1 && row.first() == 0) x = contentWidth / 2 + gap / 2;
    for (int page : row) {
      const QSizeF size = rotatedSize(page) * scale;
      // A page lower than its neighbour is centred on the height of the row.
      mRects[page] = QRectF(QPointF(x, y + (height - size.height()) / 2), size);
      x += size.width() + gap;
    }
    y += height + gap;
  }
  mSize = QSizeF(contentWidth, y);
}

double PdfPageLayout::fitScale(const QVector<QSizeF>& pageSizes, const Options& options, double viewportWidth) {
  const double gap = options.pageBreaks ? kGap : 0.0;
  double widest = 0, gaps = 2 * gap;
  for (const QVector<int>& row : Rows(int(pageSizes.size()), options)) {
    double width = 0;
    for (int page : row) width += Turned(pageSizes[page], options.rotation).width();
    if (width > widest) {
      widest = width;
      // A row has a gap on both sides and one between pages, so two pages take three gaps.
      gaps = gap * (row.size() + 1);
    }
    // A lone book page still takes half of a two-page row.
    if (TwoUp(options.mode) && options.book && row.size() == 1 && row.first() == 0)
      widest = std::max(widest, 2 * width);
  }
  if (widest <= 0) return 1.0;
  // Gaps are in pixels and do not scale, so they come off first: two pages of 600 points with gaps
  // of 10 in a viewport of 1230 give (1230 - 30) / 1200 = 1. The lower bound keeps the scale
  // positive when the viewport is narrower than the gaps.
  return std::max(0.05, (viewportWidth - gaps) / widest);
}

QVector<int> PdfPageLayout::pagesIn(const QRectF& area) const {
  QVector<int> pages;
  for (int i = 0; i < pageCount(); ++i)
    if (!mRects[i].isEmpty() && mRects[i].intersects(area)) pages << i;
  return pages;
}

int PdfPageLayout::rowStart(int page) const {
  if (!TwoUp(mOptions.mode)) return page;
  // Book pairs start at odd indexes: pages 3 and 4 both give 3. Without book mode, pages 2 and 3
  // give 2.
  if (mOptions.book) return page == 0 ? 0 : page - ((page - 1) % 2);
  return page - page % 2;
}

QSizeF PdfPageLayout::rotatedSize(int page) const {
  return page >= 0 && page < mSizes.size() ? Turned(mSizes[page], mOptions.rotation) : QSizeF();
}

QRectF PdfPageLayout::mapFromPage(int page, const QRectF& rect) const {
  const QRectF target = pageRect(page);
  if (target.isEmpty()) return {};
  const double w = mSizes[page].width(), h = mSizes[page].height();
  // Turns a point clockwise, with w and h taken before the turn: at 90 degrees the top left corner
  // (0, 0) goes to (h, 0), the top right.
  auto turn = [&](QPointF p) -> QPointF {
    switch (mOptions.rotation) {
      case 90:
        return {h - p.y(), p.x()};
      case 180:
        return {w - p.x(), h - p.y()};
      case 270:
        return {p.y(), w - p.x()};
      default:
        return p;
    }
  };
  const double scale = mOptions.pixelsPerPoint;
  // After a turn the two corners may no longer be top left and bottom right; normalizing makes
  // width and height positive again.
  const QRectF turned = QRectF(turn(rect.topLeft()), turn(rect.bottomRight())).normalized();
  return QRectF(target.topLeft() + turned.topLeft() * scale, turned.size() * scale);
}
