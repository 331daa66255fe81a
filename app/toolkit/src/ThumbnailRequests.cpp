/*
 * Decides which cells need a thumbnail built, passes the requests to a queue and puts the images
 * that come back into the cells. Each paint of the sheet leads to requestThumbnails, and the
 * answers arrive later in thumbnailArrived. mRequested maps a key to the cells still waiting for
 * it, while a cell's requestedSide holds the size last asked for; the two together tell a waiting
 * cell from an answered one. Images held in memory are counted against a budget, and repaints that
 * arrive close together are merged into one.
 */
#include "toolkit/ThumbnailRequests.h"

#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "toolkit/ThumbnailItem.h"
#include "toolkit/ThumbnailSheetView.h"
#include "toolkit/ThumbnailZoom.h"

// mBudget reads mSettings, so mSettings must be declared before it in the class: members are
// initialised in order of declaration.
ThumbnailRequests::ThumbnailRequests(ThumbnailSheetView* sheet, const Items& items, const QList<ThumbnailItem*>& shown)
    : QObject(sheet),
      mSheet(sheet),
      mItems(items),
      mShown(shown),
      mSettings(ThumbnailSettings::fromDefaults()),
      mBudget(mSettings.maxThumbnailsInRAM) {
  mDelayedDisplayTimer = new QTimer(this);
  mDelayedDisplayTimer->setSingleShot(true);
  connect(mDelayedDisplayTimer, &QTimer::timeout, this, &ThumbnailRequests::flushDelayedDisplay);
}

ThumbnailQueue* ThumbnailRequests::queue() {
  if (!mQueue) {
    mQueue = mBuilder ? new ThumbnailQueue(mSettings, mBuilder, this) : new ThumbnailQueue(mSettings, this);
    connect(mQueue, &ThumbnailQueue::thumbnailReady, this, &ThumbnailRequests::thumbnailArrived);
  }
  return mQueue;
}

// The old queue goes with its builder, and the next request makes a new one. Clearing mRequested
// and zeroing the sides belong together: a cell with a side but no waiting entry would count as
// answered and not be asked for again.
void ThumbnailRequests::setThumbnailBuilder(std::shared_ptr<const ThumbnailBuilder> builder) {
  mBuilder = std::move(builder);
  delete mQueue;
  mQueue = nullptr;
  mRequested.clear();
  for (auto& item : mItems) item->setRequestedSide(0);
}

QRect ThumbnailRequests::visibleArea() const {
  const QWidget* viewport = mSheet->viewport();
  return QRect(0, mSheet->verticalScrollBar()->value(), viewport->width(), viewport->height());
}

QRect ThumbnailRequests::prefetchArea() const {
  const QRect visible = visibleArea();
  // The band is added above and below. With a viewport 600 high, a factor of 0.5 and the sheet
  // scrolled to 1000, the area runs from 700 to 1900.
  const int band = int(std::lround(visible.height() * mSettings.prefetchAreaFactor));
  return visible.adjusted(0, -band, 0, band);
}

void ThumbnailRequests::requestThumbnails() {
  if (mSheet->zoom()->isViewIsInZoomingEventLoop()) return;  // the next draw after the zoom asks
  const QRect visible = visibleArea();
  const QRect prefetch = prefetchArea();
  for (ThumbnailItem* item : mShown) {
    const QRect rect = item->rowRect();
    // Visible is tested first because a cell on screen also meets the prefetch area. A cell
    // outside both loses its request if that is still waiting.
    if (rect.intersects(visible))
      requestThumbnail(item, ThumbnailPriority::Visible);
    else if (rect.intersects(prefetch))
      requestThumbnail(item, ThumbnailPriority::Prefetch);
    else if (item->requestedSide() && mRequested.contains(item->thumbnailKey(), item))
      withdrawThumbnail(item);
  }
}

void ThumbnailRequests::requestThumbnail(ThumbnailItem* item, ThumbnailPriority priority) {
  item->prepareDraw();
  // Only a placeholder or a stale image asks for a build; a cell with nothing to show waits.
  if (item->imageCache().isNull() || item->hasFreshImage()) return;
  const QString key = item->thumbnailKey();
  const int side = item->wantedSide();
  if (key.isEmpty() || side <= 0) return;
  const bool waiting = mRequested.contains(key, item);
  // Answered before at this size (nothing better could be made): not asked again.
  if (item->requestedSide() == side && !waiting) return;
  if (!waiting) mRequested.insert(key, item);
  item->setRequestedSide(side);
  // A cell still waiting reaches this call again even at an unchanged size, so the queue is told
  // its present priority.
  queue()->request(key, side, priority);
}

void ThumbnailRequests::withdrawThumbnail(ThumbnailItem* item) { withdrawThumbnail(item, item->thumbnailKey()); }

// The key is a parameter because rowsChanged withdraws a request after the cell has already taken
// a new key.
void ThumbnailRequests::withdrawThumbnail(ThumbnailItem* item, const QString& key) {
  if (mRequested.remove(key, item) == 0) return;
  // Cells can share a key, so the queue drops the build only when no other cell waits for it. The
  // side is read here, before it is zeroed.
  if (mQueue && !mRequested.contains(key)) mQueue->withdraw(key, item->requestedSide());
  item->setRequestedSide(0);
}

void ThumbnailRequests::withdrawAll() {
  if (mQueue)
    for (auto it = mRequested.cbegin(); it != mRequested.cend(); ++it)
      mQueue->withdraw(it.key(), it.value()->requestedSide());
  mRequested.clear();
}

void ThumbnailRequests::thumbnailArrived(const QString& key, int side, const QImage& image, ThumbnailOrigin origin) {
  const QList<ThumbnailItem*> items = mRequested.values(key);
  mRequested.remove(key);
  for (ThumbnailItem* item : items) {
    if (item->requestedSide() != side) continue;
    if (!image.isNull()) item->setImageCache(image, origin == ThumbnailOrigin::Icon);
    // Marked as answered at this size: an icon or nothing is not asked for again.
    item->setRequestedSide(side);
  }
}

void ThumbnailRequests::invalidateAllThumbnails() {
  for (auto& item : mItems) {
    item->invalidateImageCache();
    item->setRequestedSide(0);
  }
  mSheet->viewport()->update();
}

void ThumbnailRequests::imageSet(ThumbnailItem* item) {
  // The cell's address serves as its id, and enforceImageBudget finds the cell again by comparing
  // addresses.
  mBudget.imageSet(ThumbnailImageBudget::CellId(quintptr(item)));
}
void ThumbnailRequests::imageDrawn(ThumbnailItem* item) {
  mBudget.imageDrawn(ThumbnailImageBudget::CellId(quintptr(item)));
}
void ThumbnailRequests::imageCleared(ThumbnailItem* item) {
  mBudget.imageCleared(ThumbnailImageBudget::CellId(quintptr(item)));
}

void ThumbnailRequests::enforceImageBudget() {
  const QList<ThumbnailImageBudget::CellId> released = mBudget.overBudget(int(mItems.size()));
  if (released.isEmpty()) return;
  QSet<ThumbnailImageBudget::CellId> ids(released.cbegin(), released.cend());
  for (auto& item : mItems)
    if (ids.contains(ThumbnailImageBudget::CellId(quintptr(item.get())))) item->clearImageCache();
}

void ThumbnailRequests::setNeedsDelayedDisplayInRect(const QRect& rect) {
  mDelayedDirtyRect |= rect;
  mDelayedDisplayTimer->stop();
  const double interval = mSettings.flushReceivedEverySeconds;
  // Each call restarts the timer, so a steady stream could put off the repaint without end; the
  // time since the first pending rect limits that. With an interval of 0.5 seconds and calls at 0,
  // 300 and 600 ms, the third finds 600 > 500 and flushes at once.
  if (mDelayedDirtySince.isValid() && mDelayedDirtySince.elapsed() > interval * 1000) {
    flushDelayedDisplay();
    return;
  }
  if (!mDelayedDirtySince.isValid()) mDelayedDirtySince.start();
  mDelayedDisplayTimer->start(std::max(0, int(std::lround(interval * 1000))));
}

void ThumbnailRequests::flushDelayedDisplay() {
  mDelayedDisplayTimer->stop();
  mDelayedDirtySince.invalidate();
  const QRect dirty = mDelayedDirtyRect;
  mDelayedDirtyRect = QRect();
  mSheet->setNeedsDisplayInRect(dirty);
}
