// ThumbnailSheetView: a scrolling grid ("sheet") of thumbnails, one cell per row of its model
// (column 0), each an image with a label under it. Towards its owner it behaves as a table of
// rows: rows are selected with the mouse and the keys (the view's QItemSelectionModel holds
// the selection, so the owner reads it as from any item view, or through selection()), asked
// for by point, opened by a double click (doubleClicked), and dragged out as the model's mime
// data. The sheet lays out and draws its cells and keeps their selection; three helpers it owns
// do the rest: zoom() the thumbnail width (the zoom slider, pinches, the stored width),
// requests() the lazy pictures (visible and prefetch areas, the queue, the image budget, the
// batched redraws), input() the keys and the mouse (with the selection options and the
// contextual menu).
//
// Subclasses give their own cells (createItem with a ThumbnailItem subclass: picture key,
// placeholder, badges), may show only some rows or show them in another order
// (setDisplayOrder), and may draw before or after the base (drawReallyDirtyRect). Two index
// spaces: *rows* are model rows (selection, items); *positions* are places in the display
// order (keys, rowAtPoint, numberOfRows). They coincide unless a display order is set.
// Main thread only; the sheet owns its items.
#pragma once

#include <QAbstractItemView>
#include <QList>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/ThumbnailSelection.h"

class QMenu;
class ThumbnailItem;
class ThumbnailRequests;
class ThumbnailSheetInput;
class ThumbnailZoom;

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
  const ThumbnailSelection& selection() const { return mSelection; }
  // Selects the cells at display `positions`, after clearing the selection unless `extend`.
  void selectRowIndexes(const QList<int>& positions, bool extend);
  void deselectAll();
  void selectAll() override;
  // The core of selection: (de)selects `row`, clearing the others first when `unselectOther`,
  // scrolling it into view when `scroll`. Subclasses extend it and call the base.
  virtual void select(bool select, int row, bool unselectOther, bool scroll);

  // --- Helpers. ---
  ThumbnailSheetInput* input() const { return mInput; }
  ThumbnailZoom* zoom() const { return mZoom; }
  ThumbnailRequests* requests() const { return mRequests; }

  // --- Layout and drawing. ---
  int columns() const { return mColumns; }
  // Lays out every cell shown at the zoom's width, sizes the scrolled area and moves the slider.
  void adjustSize();
  // Redraws a rectangle of content coordinates now.
  void setNeedsDisplayInRect(const QRect& rect);
  // Content coordinates to viewport coordinates.
  QRect contentToViewport(const QRect& rect) const;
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
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  void reloadItems();
  void rowsChanged(int first, int last);

  std::vector<std::unique_ptr<ThumbnailItem>> mAllItems;
  QList<ThumbnailItem*> mVisibleItems;
  std::optional<QList<int>> mDisplayOrder;
  int mColumns = 1;
  double mScaleFactor = 1;
  int mContentHeight = 0;
  bool mSelecting = false;  // select() is changing the selection model itself
  ThumbnailSelection mSelection{this};
  ThumbnailRequests* mRequests = nullptr;
  ThumbnailZoom* mZoom = nullptr;
  ThumbnailSheetInput* mInput = nullptr;
};
