// PdfPageLayout: where the pages of a PDF document lie in the view, in view pixels from the
// top left of the whole laid-out document: one page or two side by side per row, every page
// (continuous) or only the current row, with or without gaps between pages (page breaks),
// the first page alone in book mode, all pages turned by the view's rotation. It also maps a
// rectangle of a page (page points, top-left origin, unrotated) into the view. A plain value.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QVector>

class PdfPageLayout {
public:
  // The display modes of the view, as the settings store them.
  enum DisplayMode { kSinglePage = 0, kSinglePageContinuous = 1, kTwoUp = 2, kTwoUpContinuous = 3 };
  static constexpr double kGap = 8.0;  // between pages, and around them, with page breaks

  struct Options {
    DisplayMode mode = kSinglePageContinuous;
    bool book = false;
    bool pageBreaks = false;
    int rotation = 0;             // 0, 90, 180 or 270 degrees clockwise
    double pixelsPerPoint = 1.0;  // the view's scale
    double viewportWidth = 0;     // rows narrower than this are centred
    int currentPage = 0;          // the row shown in the modes that are not continuous
  };

  PdfPageLayout() = default;
  PdfPageLayout(const QVector<QSizeF>& pageSizes, const Options& options);

  // The scale at which the widest row fills `viewportWidth` (automatic scaling).
  static double fitScale(const QVector<QSizeF>& pageSizes, const Options& options, double viewportWidth);

  int pageCount() const { return int(mRects.size()); }
  // The page's rectangle in the view; empty for a page not laid out (another row in the
  // modes that are not continuous).
  QRectF pageRect(int page) const { return page >= 0 && page < pageCount() ? mRects[page] : QRectF(); }
  QSizeF documentSize() const { return mSize; }
  // The pages whose rectangles meet `area` (view pixels), in page order.
  QVector<int> pagesIn(const QRectF& area) const;
  // The first page of the row that holds `page` (book mode shifts the pairs by one).
  int rowStart(int page) const;
  // `rect` of page `page`, given in page points, as view pixels.
  QRectF mapFromPage(int page, const QRectF& rect) const;
  // The size of `page` turned by the rotation, in points.
  QSizeF rotatedSize(int page) const;

private:
  QVector<QSizeF> mSizes;
  Options mOptions;
  QVector<QRectF> mRects;
  QSizeF mSize;
};
