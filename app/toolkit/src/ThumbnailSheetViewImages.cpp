// ThumbnailSheetView: the pictures of the cells: asked for as cells come near the visible
// rectangle, handed in by the queue, redrawn in batches and kept within the image budget.
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "toolkit/ThumbnailItem.h"
#include "toolkit/ThumbnailSheetView.h"

// --- Images ---

ThumbnailQueue* ThumbnailSheetView::queue() {
  if (!mQueue) {
    mQueue = mBuilder ? new ThumbnailQueue(mSettings, mBuilder, this) : new ThumbnailQueue(mSettings, this);
    connect(mQueue, &ThumbnailQueue::thumbnailReady, this, &ThumbnailSheetView::thumbnailArrived);
  }
  return mQueue;
}

// The next queue() call makes a new queue with this builder. The requested sides go back to 0
// because requestThumbnail() skips a cell that was already answered at its wanted size. Cells
// whose image is still fresh keep it and are not asked for again.
void ThumbnailSheetView::setThumbnailBuilder(std::shared_ptr<const ThumbnailBuilder> builder) {
  mBuilder = std::move(builder);
  delete mQueue;
  mQueue = nullptr;
  mRequested.clear();
  for (auto& item : mAllItems) item->setRequestedSide(0);
}

void ThumbnailSheetView::requestThumbnails() {
  if (mViewIsInZoomingEventLoop) return;  // the next draw after the zoom asks
  const QRect visible = visibleArea();
  const QRect prefetch = prefetchArea();
  // A cell outside both rectangles is withdrawn only while mRequested still holds it. One that was
  // already answered keeps its requested side, so scrolling back at the same size does not ask
  // again.
  for (ThumbnailItem* item : mVisibleItems) {
    const QRect rect = item->rowRect();
    if (rect.intersects(visible))
      requestThumbnail(item, ThumbnailPriority::Visible);
    else if (rect.intersects(prefetch))
      requestThumbnail(item, ThumbnailPriority::Prefetch);
    else if (item->requestedSide() && mRequested.contains(item->thumbnailKey(), item))
      withdrawThumbnail(item);
  }
}

void ThumbnailSheetView::requestThumbnail(ThumbnailItem* item, ThumbnailPriority priority) {
  item->prepareDraw();
  // Only a placeholder or a stale image asks for a build; a cell with nothing to show waits.
  if (item->imageCache().isNull() || item->hasFreshImage()) return;
  const QString key = item->thumbnailKey();
  const int side = item->wantedSide();
  if (key.isEmpty() || side <= 0) return;
  const bool waiting = mRequested.contains(key, item);
  // Answered before at this size (nothing better could be made): not asked again.
  if (item->requestedSide() == side && !waiting) return;
  // Several cells may wait under one key, but each pair is held once. A waiting cell still goes on
  // to the queue, which passes on a new side or a higher priority, as when a prefetched cell
  // becomes visible.
  if (!waiting) mRequested.insert(key, item);
  item->setRequestedSide(side);
  queue()->request(key, side, priority);
}

void ThumbnailSheetView::withdrawThumbnail(ThumbnailItem* item) {
  const QString key = item->thumbnailKey();
  if (mRequested.remove(key, item) == 0) return;
  // Cells that show the same key share one request, so the queue is told only when the last of
  // them has gone. This has to read the requested side before the next line zeroes it.
  if (mQueue && !mRequested.contains(key)) mQueue->withdraw(key, item->requestedSide());
  item->setRequestedSide(0);
}

void ThumbnailSheetView::thumbnailArrived(const QString& key, int side, const QImage& image, ThumbnailOrigin origin) {
  const QList<ThumbnailItem*> items = mRequested.values(key);
  mRequested.remove(key);
  for (ThumbnailItem* item : items) {
    if (item->requestedSide() != side) continue;
    // A null image leaves the cell's present picture in place.
    if (!image.isNull()) item->setImageCache(image, origin == ThumbnailOrigin::Icon);
    // Marked as answered at this size: an icon or nothing is not asked for again.
    item->setRequestedSide(side);
  }
}

void ThumbnailSheetView::invalidateAllThumbnails() {
  for (auto& item : mAllItems) {
    item->invalidateImageCache();
    // requestThumbnail() compares this with a wanted side above zero, so 0 never counts as
    // answered.
    item->setRequestedSide(0);
  }
  viewport()->update();
}

// The cell's address serves as its id in the budget; enforceImageBudget() builds the same id to
// find the cell again.
void ThumbnailSheetView::imageSet(ThumbnailItem* item) {
  mBudget.imageSet(ThumbnailImageBudget::CellId(quintptr(item)));
}
void ThumbnailSheetView::imageDrawn(ThumbnailItem* item) {
  mBudget.imageDrawn(ThumbnailImageBudget::CellId(quintptr(item)));
}
void ThumbnailSheetView::imageCleared(ThumbnailItem* item) {
  mBudget.imageCleared(ThumbnailImageBudget::CellId(quintptr(item)));
}

void ThumbnailSheetView::enforceImageBudget() {
  const QList<ThumbnailImageBudget::CellId> released = mBudget.overBudget(int(mAllItems.size()));
  if (released.isEmpty()) return;
  // The ids are matched against the cells that exist now rather than cast back to pointers, so an
  // id without a cell simply finds nothing.
  QSet<ThumbnailImageBudget::CellId> ids(released.cbegin(), released.cend());
  for (auto& item : mAllItems)
    if (ids.contains(ThumbnailImageBudget::CellId(quintptr(item.get())))) item->clearImageCache();
}

// Each call adds its rectangle and restarts the timer, but a steady stream cannot put the redraw
// off for ever. With an interval of 0.5 s and calls at 0, 300 and 600 ms, the third finds 600 ms
// since the first, more than 500, and flushes at once.
void ThumbnailSheetView::setNeedsDelayedDisplayInRect(const QRect& rect) {
  mDelayedDirtyRect |= rect;
  mDelayedDisplayTimer->stop();
  const double interval = mSettings.flushReceivedEverySeconds;
  if (mDelayedDirtySince.isValid() && mDelayedDirtySince.elapsed() > interval * 1000) {
    flushDelayedDisplay();
    return;
  }
  if (!mDelayedDirtySince.isValid()) mDelayedDirtySince.start();
  mDelayedDisplayTimer->start(std::max(0, int(std::lround(interval * 1000))));
}

void ThumbnailSheetView::flushDelayedDisplay() {
  mDelayedDisplayTimer->stop();
  mDelayedDirtySince.invalidate();
  // The rectangle is copied and reset before the redraw is asked for, so the next arrival starts a
  // new batch with its own start time.
  const QRect dirty = mDelayedDirtyRect;
  mDelayedDirtyRect = QRect();
  setNeedsDisplayInRect(dirty);
}

void ThumbnailSheetView::setNeedsDisplayInRect(const QRect& rect) {
  if (!rect.isEmpty()) viewport()->update(contentToViewport(rect));
}
