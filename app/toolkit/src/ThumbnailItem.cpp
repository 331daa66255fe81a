/*
 * Holds the image and the bounds of one cell in a thumbnail sheet. The layout sets the boxes, an
 * image is put in or cleared, and drawInView paints it. Real images are reported to the view's
 * requests object when they arrive, are drawn or go away, while generic ones are left out, so both
 * sides must agree on which items count.
 */
#include "toolkit/ThumbnailItem.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "toolkit/ThumbnailSheetLayout.h"
#include "toolkit/ThumbnailRequests.h"
#include "toolkit/ThumbnailSheetView.h"

ThumbnailItem::ThumbnailItem(ThumbnailSheetView* view) : mView(view) {}

// Leaving the view withdraws this item's pointer from the image count before the item is gone.
ThumbnailItem::~ThumbnailItem() { setView(nullptr); }

QSizeF ThumbnailItem::originalSize() const { return QSizeF(128, 128); }

double ThumbnailItem::labelHeight() const { return 20.0; }

QString ThumbnailItem::label() const {
  const QModelIndex at = index();
  return at.isValid() ? at.data(Qt::DisplayRole).toString() : QString();
}

QModelIndex ThumbnailItem::index() const {
  // An item without a view, model or row has an invalid index, and label then returns an empty
  // string.
  if (!mView || !mView->model() || mRow < 0) return {};
  return mView->model()->index(mRow, 0, mView->rootIndex());
}

void ThumbnailItem::setView(ThumbnailSheetView* view) {
  if (view == mView) return;
  // The sheet left counts one real image less.
  if (mView && !mImageCache.isNull() && !mGenericThumbnail) mView->requests()->imageCleared(this);
  // The old view is told before this line and the new one after it, so the image is counted in one
  // place at a time.
  mView = view;
  if (mView && !mImageCache.isNull() && !mGenericThumbnail) mView->requests()->imageSet(this);
}

QRect ThumbnailItem::labelRect() const {
  return ThumbnailSheetLayout::labelRect({mImageMaximumBounds, mEnclosingBounds}, labelHeight());
}

QRect ThumbnailItem::imageRectFor(const QImage& image) const {
  (void)image;
  return mImageMaximumBounds;
}

// The longer edge of the box in device pixels: 128 by 96 at a ratio of 1.5 gives 192.
int ThumbnailItem::wantedSide() const {
  const double ratio = mView ? mView->devicePixelRatioF() : 1.0;
  return int(std::lround(std::max(mImageMaximumBounds.width(), mImageMaximumBounds.height()) * ratio));
}

void ThumbnailItem::setImageBounds(const QRect& image, const QRect& enclosing) {
  mEnclosingBounds = enclosing;
  // Set before the code below, because wantedSide and imageRectFor both read it.
  mImageMaximumBounds = image;
  mRequestedSide = 0;  // a request does not survive a new layout
  if (!mImageCache.isNull()) {
    // An image made for a smaller box is blurred in this one: a sharper one is built.
    if (!mGenericThumbnail && mImageMadeForSide < wantedSide()) mImageCacheTemporary = true;
    // The old image stays in place even when marked temporary, so the cell is not blank while
    // waiting: made for 128 and now wanted at 256, it is drawn stretched.
    mImageBounds = imageRectFor(mImageCache);
  } else {
    mImageBounds = image;
  }
}

void ThumbnailItem::setImageCache(const QImage& image, bool generic) {
  // Comes first because it reports the old image gone and withdraws a pending request while the
  // old flags still hold.
  clearImageCache();
  mImageCache = image;
  mGenericThumbnail = generic;
  // Records the side asked for, not the image's own size. A 64-pixel original in a 128-pixel box
  // counts as made for 128 and is not taken for blurred.
  mImageMadeForSide = image.isNull() ? 0 : wantedSide();
  mImageBounds = image.isNull() ? mImageMaximumBounds : imageRectFor(image);
  if (mView && !image.isNull() && !generic) mView->requests()->imageSet(this);
  if (mView) mView->requests()->setNeedsDelayedDisplayInRect(mEnclosingBounds);
}

void ThumbnailItem::clearImageCache() {
  // Must run before the fields are reset, since they tell whether this image was counted.
  if (mView && !mImageCache.isNull() && !mGenericThumbnail) mView->requests()->imageCleared(this);
  mImageCache = QImage();
  mImageMadeForSide = 0;
  mImageCacheTemporary = false;
  mGenericThumbnail = false;
  mImageBounds = mImageMaximumBounds;
  if (mRequestedSide && mView) mView->requests()->withdrawThumbnail(this);
  mRequestedSide = 0;
}

void ThumbnailItem::drawInView(QPainter& painter) {
  if (mImageCache.isNull()) return;
  // Marks the image as recently used, which puts off its release.
  if (mView && !mGenericThumbnail) mView->requests()->imageDrawn(this);
  painter.drawImage(QRectF(mImageBounds), mImageCache);
}
