/*
 * Keeps images of the pages in sight and their neighbours in a cache of limited size.
 * scheduleRendering starts a timer, requestPages then asks the renderer for pages without a
 * fitting image, and pageRendered stores what comes back and announces it. An image fits when its
 * rotation and resolution match the view's.
 */
#include "preview/PdfPageImages.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "preview/MorePDFView.h"
#include "preview/PdfPageRenderer.h"
#include "preview/PdfViewScale.h"

namespace {
constexpr int kPagesAround = 2;  // rendered beyond those in sight, each way
}  // namespace

PdfPageImages::PdfPageImages(MorePDFView* view) : QObject(view), mView(view), mRenderer(new PdfPageRenderer(this)) {
  // Costs are counted in units of 1024 bytes, here and in pageRendered; the two must agree.
  mCache.setMaxCost(int(kCacheBytes >> 10));
  mRenderTimer.setSingleShot(true);
  // With no interval the timer fires on return to the event loop, so several calls of
  // scheduleRendering in a row end in one request.
  mRenderTimer.setInterval(0);
  connect(&mRenderTimer, &QTimer::timeout, this, &PdfPageImages::requestPages);
  connect(mRenderer, &PdfPageRenderer::pageRendered, this, &PdfPageImages::pageRendered);
}

void PdfPageImages::setDocument(const QByteArray& bytes) {
  clear();
  mShownPages.clear();
  mRenderer->setDocument(bytes);
}

void PdfPageImages::clear() { mCache.clear(); }

// An image of an outdated resolution is still returned, so a page can be drawn scaled until the
// new one arrives. The pointer leads into the cache and must not be kept past the next insert or
// clear.
const QImage* PdfPageImages::image(int page) const {
  const Rendered* rendered = mCache.object(page);
  return rendered && rendered->rotation == mView->rotation() ? &rendered->image : nullptr;
}

// True once for a page of a document, when it first has a fitting image. clear() alone does not
// start this afresh; setDocument does.
bool PdfPageImages::noteShown(int page) {
  if (!pageIsRendered(page) || mShownPages.contains(page)) return false;
  mShownPages.insert(page);
  return true;
}

double PdfPageImages::renderDpi(int page) const {
  const double dpi = mView->scale()->scaleFactor() * 72.0 * mView->devicePixelRatioF();
  // A page is rendered whole: at a high zoom its image would take more memory than the whole
  // cache, so it is rendered finer no further and drawn enlarged.
  const QSizeF points = mView->pageSize(page);
  // Bytes needed at 1 dpi, with 4 bytes a pixel: a page of 612 x 792 points gives 8.5 * 11 * 4 =
  // 374. Bytes grow with the square of the dpi, hence the root below.
  const double bytesPerDpi2 = points.width() / 72.0 * points.height() / 72.0 * 4;
  if (bytesPerDpi2 <= 0) return dpi;
  return std::min(dpi, std::sqrt(double(kPageImageBytes) / bytesPerDpi2));
}

qint64 PdfPageImages::renderedBytes(int page) const {
  const Rendered* rendered = mCache.object(page);
  return rendered ? rendered->image.sizeInBytes() : 0;
}

bool PdfPageImages::pageIsRendered(int page) const {
  const Rendered* rendered = mCache.object(page);
  return rendered && rendered->rotation == mView->rotation() && std::abs(rendered->dpi - renderDpi(page)) < 0.01;
}

void PdfPageImages::scheduleRendering() {
  if (mView->pageCount() > 0) mRenderTimer.start();
}

void PdfPageImages::requestPages() {
  const QRectF sight(mView->horizontalScrollBar()->value(), mView->verticalScrollBar()->value(),
                     mView->viewport()->width(), mView->viewport()->height());
  const QVector<int> visible = mView->pageLayout().pagesIn(sight);
  if (visible.isEmpty()) return;
  QVector<int> wanted = visible;
  // Nearer pages come first, and the following page before the preceding one: with 4 and 5 in
  // sight the order is 4, 5, 6, 3, 7, 2.
  for (int i = 1; i <= kPagesAround; ++i) {
    if (visible.last() + i < mView->pageCount()) wanted << visible.last() + i;
    if (visible.first() - i >= 0) wanted << visible.first() - i;
  }
  QVector<PdfPageRenderer::Request> requests;
  for (int page : wanted)
    if (!pageIsRendered(page)) requests.append({page, renderDpi(page), mView->rotation()});
  mRenderer->want(requests);
}

void PdfPageImages::pageRendered(int page, double dpi, int rotation, const QImage& image) {
  if (image.isNull() || page < 0 || page >= mView->pageCount()) return;
  // An image of another resolution may not replace a fitting one, but is kept when there is none,
  // as something to draw meanwhile.
  if (pageIsRendered(page) && std::abs(dpi - renderDpi(page)) >= 0.01) return;  // an older wish
  auto* rendered = new Rendered{image, dpi, rotation};
  rendered->image.setDevicePixelRatio(mView->devicePixelRatioF());
  mCache.insert(page, rendered, int(std::max<qsizetype>(1, image.sizeInBytes() >> 10)));
  emit pageArrived();
}
