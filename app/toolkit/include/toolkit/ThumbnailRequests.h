// ThumbnailRequests: the pictures of a ThumbnailSheetView's cells. After each draw the cells
// in the visible rectangle ask the sheet's ThumbnailQueue for their picture at the visible
// priority, those in the prefetch band around it at the prefetch priority, and those that left
// both withdraw what they asked; nothing is asked while a zoom is in progress. Pictures arrive
// from the queue, their redraws are gathered into batches
// ("thumbnailsFlushReceivedThumbnailsEverySeconds"), and at most "thumbnailsMaxThumbnailsInRAM"
// real images are kept (the image budget). Owned by its sheet; main thread only.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QRect>
#include <memory>
#include <vector>

#include "toolkit/ThumbnailImageBudget.h"
#include "toolkit/ThumbnailQueue.h"
#include "toolkit/ThumbnailSettings.h"

class QTimer;
class ThumbnailBuilder;
class ThumbnailItem;
class ThumbnailSheetView;

class ThumbnailRequests : public QObject {
  Q_OBJECT
 public:
  using Items = std::vector<std::unique_ptr<ThumbnailItem>>;
  // `items` (every cell) and `shown` (the cells in display order) are the sheet's own lists.
  ThumbnailRequests(ThumbnailSheetView* sheet, const Items& items, const QList<ThumbnailItem*>& shown);

  const ThumbnailSettings& settings() const { return mSettings; }
  // Builds pictures with `builder` instead of from the files (keys: ThumbnailItem::thumbnailKey).
  void setThumbnailBuilder(std::shared_ptr<const ThumbnailBuilder> builder);
  // Marks every image stale (still drawn until its new one arrives) and redraws.
  void invalidateAllThumbnails();
  // The visible rectangle and the prefetch band around it, in content coordinates.
  QRect visibleArea() const;
  QRect prefetchArea() const;
  // The number of cells holding a real image.
  int imageCacheCount() const { return mBudget.count(); }
  // A rectangle (content coordinates) to redraw with the next batch of arriving images.
  void setNeedsDelayedDisplayInRect(const QRect& rect);

  // After a draw: asks for the pictures near the visible rectangle, then keeps the budget.
  void requestThumbnails();
  void enforceImageBudget();
  // Withdraws what `item` asked under `key` (its current key unless given).
  void withdrawThumbnail(ThumbnailItem* item);
  void withdrawThumbnail(ThumbnailItem* item, const QString& key);
  // Withdraws every request (the layout changed: the boxes get other sizes).
  void withdrawAll();
  // Forgets every request without withdrawing it (the cells are made again).
  void forgetAll() { mRequested.clear(); }

  // The item's image changed: budget bookkeeping (ThumbnailItem calls these).
  void imageSet(ThumbnailItem* item);
  void imageDrawn(ThumbnailItem* item);
  void imageCleared(ThumbnailItem* item);

 private:
  void requestThumbnail(ThumbnailItem* item, ThumbnailPriority priority);
  void thumbnailArrived(const QString& key, int side, const QImage& image, ThumbnailOrigin origin);
  void flushDelayedDisplay();
  ThumbnailQueue* queue();

  ThumbnailSheetView* mSheet;
  const Items& mItems;
  const QList<ThumbnailItem*>& mShown;
  ThumbnailSettings mSettings;
  ThumbnailImageBudget mBudget;
  std::shared_ptr<const ThumbnailBuilder> mBuilder;
  ThumbnailQueue* mQueue = nullptr;
  QMultiHash<QString, ThumbnailItem*> mRequested;  // asked of the queue, by key
  QRect mDelayedDirtyRect;
  QElapsedTimer mDelayedDirtySince;  // invalid: nothing waiting
  QTimer* mDelayedDisplayTimer = nullptr;
};
