// ThumbnailSheetView: a scrolling grid ("sheet") of thumbnails, one cell per row of its model
// (column 0), each an image with a label under it. Towards its owner it behaves as a table of
// rows: rows are selected with the mouse and the keys (the view's QItemSelectionModel holds
// the selection, so the owner reads it as from any item view), asked for by point, opened by a
// double click (doubleClicked), and dragged out as the model's mime data. The thumbnail width
// follows a zoom slider (attachSlider) and is remembered under "thumbnailsWidth" + the sheet's
// prefix.
//
// Images are made lazily: a cell drawn in the visible rectangle asks for its picture after
// "buildThumbnailsInVisibleAreaAfterSeconds" (0.1 s), one in the band around it after
// "buildThumbnailsInPrefetchAreaAfterSeconds" (0.5 s); a cell that left both before its delay
// is never built; nothing is asked while a zoom is in progress. Pictures are built by the
// sheet's ThumbnailQueue (files by default; setThumbnailBuilder for anything else), arrive in
// batches ("thumbnailsFlushReceivedThumbnailsEverySeconds"), and at most
// "thumbnailsMaxThumbnailsInRAM" real images are kept: past it, after a draw, the half least
// recently drawn are released.
//
// Subclasses give their own cells (createItem with a ThumbnailItem subclass: picture key,
// placeholder, badges), may show only some rows or show them in another order
// (setDisplayOrder), and may draw before or after the base (drawReallyDirtyRect). Two index
// spaces: *rows* are model rows (selection, items); *positions* are places in the display
// order (keys, rowAtPoint, numberOfRows). They coincide unless a display order is set.
// Main thread only; the sheet owns its items.
#pragma once

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/ThumbnailImageBudget.h"
#include "toolkit/ThumbnailQueue.h"
#include "toolkit/ThumbnailSettings.h"

class QMenu;
class QSlider;
class QTimer;
class ThumbnailBuilder;
class ThumbnailItem;

class ThumbnailSheetView : public QAbstractItemView {
  Q_OBJECT
public:
  // Reads the thumbnail settings from the user defaults; the prefix is "" until set.
  explicit ThumbnailSheetView(QWidget* parent = nullptr);
  ~ThumbnailSheetView() override;

  // --- Data and cells. ---
  void setModel(QAbstractItemModel* model) override;
  // The cell of a model row (nullptr outside the rows).
  ThumbnailItem* itemForRow(int row) const;
  // The cell shown at a display position (nullptr outside).
  ThumbnailItem* itemAtPosition(int position) const;
  // Shows only `rows`, in that order (model rows); an empty optional shows every row in model
  // order. Lays out again.
  void setDisplayOrder(const std::optional<QList<int>>& rows);
  // The number of cells shown.
  int numberOfRows() const { return int(mVisibleItems.size()); }
  // The display position of the cell whose selection frame or label holds `point` (viewport
  // coordinates); -1 when none.
  int rowAtPoint(const QPoint& point) const;
  // The display position of a model row, -1 when it is not shown.
  int positionOfRow(int row) const;

  // --- Selection (model rows unless said otherwise). ---
  QList<int> selectedRowIndexes() const;  // ascending
  int numberOfSelectedRows() const;
  int selectedRow() const;  // the one selected row, -1 when not exactly one
  bool isRowSelected(int row) const;
  // Selects the cells at display `positions`, after clearing the selection unless `extend`.
  void selectRowIndexes(const QList<int>& positions, bool extend);
  void deselectAll();
  void selectAll() override;
  // The core of selection: (de)selects `row`, clearing the others first when `unselectOther`,
  // scrolling it into view when `scroll`. Subclasses extend it and call the base.
  virtual void select(bool select, int row, bool unselectOther, bool scroll);
  void setAllowsMultipleSelection(bool allows) { mAllowsMultipleSelection = allows; }
  bool allowsMultipleSelection() const { return mAllowsMultipleSelection; }
  void setAllowsEmptySelection(bool allows) { mAllowsEmptySelection = allows; }
  bool allowsEmptySelection() const { return mAllowsEmptySelection; }
  // The menu a right click on a cell opens (not owned; none by default: no menu). A right
  // click on an unselected cell shows the menu for it alone; the selection comes back after.
  void setContextualMenu(QMenu* menu) { mContextualMenu = menu; }
  QMenu* contextualMenu() const { return mContextualMenu; }

  // --- Zoom and layout. ---
  // The suffix of this sheet's two user-defaults keys, "thumbnailsWidth" + prefix (90 points
  // by default) and "thumbnailsColumns" + prefix (2); re-reads both.
  void setUserDefaultsPrefix(const QString& prefix);
  QString userDefaultsPrefix() const { return mUserDefaultsPrefix; }
  // The natural size the thumbnail width is measured against (128 by default).
  void setLargestOriginalSize(double size) { mLargestOriginalSize = size; }
  // The zoom slider (not owned): set to the width now, and the width follows it.
  void attachSlider(QSlider* slider);
  // The slider's action: `value` from 0 to 1 gives the width (0 → 32, 0.5 → 147, 1 → 512).
  void zoomThumbnails(double value);
  double getThumbnailsWidth() const { return mThumbnailsWidth; }
  int columns() const { return mColumns; }
  // Lays out every cell shown, sizes the scrolled area and moves the slider.
  void adjustSize();
  bool isViewIsInZoomingEventLoop() const { return mViewIsInZoomingEventLoop; }

  // --- Images. ---
  // Builds pictures with `builder` instead of from the files (keys: ThumbnailItem::thumbnailKey).
  void setThumbnailBuilder(std::shared_ptr<const ThumbnailBuilder> builder);
  // Marks every image stale (still drawn until its new one arrives) and redraws.
  void invalidateAllThumbnails();
  const ThumbnailSettings& settings() const { return mSettings; }
  // The visible rectangle and the prefetch band around it, in content coordinates.
  QRect visibleArea() const;
  QRect prefetchArea() const;
  // The number of cells holding a real image.
  int imageCacheCount() const { return mBudget.count(); }
  // A rectangle (content coordinates) to redraw with the next batch of arriving images.
  void setNeedsDelayedDisplayInRect(const QRect& rect);
  // Redraws a rectangle of content coordinates now.
  void setNeedsDisplayInRect(const QRect& rect);
  // Whether the sheet draws its selection as the focused one.
  bool isEmphasized() const;

  // --- Item views. ---
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

Q_SIGNALS:
  // The selection changed (after every select and selectAll).
  void thumbnailSelectionChanged();
  // A contextual menu is about to open for the selected rows: fill it here.
  void populateContextualMenu(QMenu* menu);

protected:
  // A new cell for model row `row` (owned by the sheet); the base makes a plain ThumbnailItem.
  virtual ThumbnailItem* createItem(int row);
  // Draws `area` (content coordinates, already cut to the visible rectangle).
  virtual void drawReallyDirtyRect(QPainter& painter, const QRect& area);
  // Whether each image gets a white rectangle under it (true; false for transparent files).
  virtual bool shouldEraseThumbnailBackground() const { return true; }
  // Called once the cells were made again from the model (subclasses reset their own state).
  virtual void itemsReloaded() {}

  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
  friend class ThumbnailItem;
  void reloadItems();
  void rowsChanged(int first, int last);
  void requestThumbnails();
  void requestThumbnail(ThumbnailItem* item, ThumbnailPriority priority);
  void withdrawThumbnail(ThumbnailItem* item);
  void thumbnailArrived(const QString& key, int side, const QImage& image, ThumbnailOrigin origin);
  void enforceImageBudget();
  void flushDelayedDisplay();
  void didZoomThumbnails();
  void saveScrollingOrigin();
  void adjustScrollOriginWhileZooming();
  void pinch(QEvent* event);
  void storeWidth();
  ThumbnailQueue* queue();
  QRect contentToViewport(const QRect& rect) const;
  void dragRows(int position);

  // The item's image changed: budget bookkeeping (ThumbnailItem calls these).
  void imageSet(ThumbnailItem* item);
  void imageDrawn(ThumbnailItem* item);
  void imageCleared(ThumbnailItem* item);

  ThumbnailSettings mSettings;
  std::vector<std::unique_ptr<ThumbnailItem>> mAllItems;
  QList<ThumbnailItem*> mVisibleItems;
  std::optional<QList<int>> mDisplayOrder;
  QPointer<QSlider> mThumbnailSlider;
  QMenu* mContextualMenu = nullptr;
  QString mUserDefaultsPrefix;
  double mThumbnailsWidth = 90;
  int mFixedColumns = 2;  // of the fixed-columns layout (not used by the fixed-width one)
  int mColumns = 1;
  double mScaleFactor = 1;
  double mLargestOriginalSize = 128;
  int mContentHeight = 0;
  bool mAllowsMultipleSelection = false;
  bool mAllowsEmptySelection = false;
  int mLastSelectedIdx = -1;
  bool mSelecting = false;  // select() is changing the selection model itself
  QPoint mMouseDownLocation;
  bool mMouseDownOnCell = false;
  bool mDragInProgress = false;
  bool mViewIsInZoomingEventLoop = false;
  double mMagnificationFactor = 1;
  double mBeginMagnificationWidth = 0;
  int mFirstVisibleItemWhileZooming = -1;
  double mFirstVisibleItemWhileZoomingRatio = 0;
  QTimer* mZoomEndTimer = nullptr;
  QRect mDelayedDirtyRect;
  QElapsedTimer mDelayedDirtySince;  // invalid: nothing waiting
  QTimer* mDelayedDisplayTimer = nullptr;
  ThumbnailImageBudget mBudget;
  std::shared_ptr<const ThumbnailBuilder> mBuilder;
  ThumbnailQueue* mQueue = nullptr;
  QMultiHash<QString, ThumbnailItem*> mRequested;  // asked of the queue, by key
};
