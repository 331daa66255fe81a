/*
 * Shows an image in a widget that resizes itself to fit: thumbnails are scaled to kThumbnailSide
 * on the longer edge, while icons keep their own size.
 */
#include "search/PopoverThumbnailView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

PopoverThumbnailView::PopoverThumbnailView(QWidget* parent) : QWidget(parent) {
  setFixedSize(kThumbnailSide, kThumbnailSide);
}

void PopoverThumbnailView::setQuickLookThumbnail(const QImage& image, bool isIcon) {
  mThumbnail = image;
  // The image's pixels may be device pixels: its size in points is what is laid out.
  const QSizeF points = image.deviceIndependentSize();
  const double longer = std::max(points.width(), points.height());
  // An empty image leaves this at 0 by 0, so the widget collapses and nothing is divided by zero.
  QSize size(0, 0);
  if (longer > 0 && isIcon) {
    size = points.toSize();
  } else if (longer > 0) {
    // A 400 by 300 image gets the full side as width and three quarters of it as height.
    size = QSize(int(std::lround(points.width() / longer * kThumbnailSide)),
                 int(std::lround(points.height() / longer * kThumbnailSide)));
  }
  setFixedSize(size);
  update();
}

void PopoverThumbnailView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (mThumbnail.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(rect()), mThumbnail);
}
