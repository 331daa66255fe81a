/*
 * Shows a model's rows as a scrolling grid of thumbnails and keeps cells, selection, layout and
 * drawing in step. mAllItems owns one cell per model row, indexed by row, while mVisibleItems
 * points to the shown ones in display order, so rows and display positions must be kept apart.
 * Cell boxes lie in content coordinates, and verticalOffset converts between these and the
 * viewport. Model changes go through reloadItems or rowsChanged to adjustSize when the layout must
 * change; the next paint draws the cells and then asks for missing images.
 */
#include "toolkit/ThumbnailSheetView.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "ThumbnailSheetAccessible.h"
#include "toolkit/ThumbnailItem.h"
#include "toolkit/ThumbnailRequests.h"
#include "toolkit/ThumbnailSheetInput.h"
#include "toolkit/ThumbnailSheetLayout.h"
#include "toolkit/ThumbnailZoom.h"

ThumbnailSheetView::ThumbnailSheetView(QWidget* parent) : QAbstractItemView(parent) {
  ThumbnailSheetAccessible::install();
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
  // The sheet scrolls a selected cell into view only when asked (keys), never on a click.
  setAutoScroll(false);
  viewport()->setAttribute(Qt::WA_AcceptTouchEvents, false);
  mRequests = new ThumbnailRequests(this, mAllItems, mVisibleItems);
  mZoom = new ThumbnailZoom(this);
  // Made last because its event filters act from here on, and its handlers use mZoom.
  mInput = new ThumbnailSheetInput(this);
}

ThumbnailSheetView::~ThumbnailSheetView() {
  // Items and the input detached first: nothing they hold, and no focus change while the
  // widget goes, reaches a half-destroyed sheet.
  for (auto& item : mAllItems) item->setView(nullptr);
  viewport()->removeEventFilter(mInput);
  removeEventFilter(mInput);
}

// --- Data and cells ---

void ThumbnailSheetView::setModel(QAbstractItemModel* model) {
  // Done before the base class connects itself: this call drops every connection from the old
  // model to the sheet, so with the same model set again it would cut the new ones too.
  if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
  QAbstractItemView::setModel(model);
  if (model) {
    connect(model, &QAbstractItemModel::modelReset, this, &ThumbnailSheetView::reloadItems);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ThumbnailSheetView::reloadItems);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ThumbnailSheetView::reloadItems);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ThumbnailSheetView::reloadItems);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { rowsChanged(from.row(), to.row()); });
  }
  // Reads model() and selectionModel(), so it must follow the base class call that sets them.
  reloadItems();
}

void ThumbnailSheetView::reloadItems() {
  // The cells are detached and their requests forgotten before they are destroyed, because the
  // requests and mVisibleItems hold plain pointers to them.
  for (auto& item : mAllItems) item->setView(nullptr);
  mRequests->forgetAll();
  mAllItems.clear();
  mVisibleItems.clear();
  // The anchor is a row number, which could name a different row after the reload.
  mInput->setAnchorRow(-1);
  const int rows = model() ? model()->rowCount(rootIndex()) : 0;
  mAllItems.reserve(std::size_t(rows));
  for (int row = 0; row < rows; ++row) {
    // Cells are added in row order, so the index in mAllItems is the model row; itemForRow depends
    // on this.
    mAllItems.emplace_back(createItem(row));
    mAllItems.back()->setRow(row);
  }
  if (mDisplayOrder) {
    // Rows in the display order that the model does not have are skipped.
    for (int row : *mDisplayOrder)
      if (ThumbnailItem* item = itemForRow(row)) mVisibleItems.append(item);
  } else {
    for (auto& item : mAllItems) mVisibleItems.append(item.get());
  }
  // The new cells start without the selection, which lives on in the selection model, so their
  // flags are set again from there.
  if (selectionModel())
    for (const QModelIndex& index : selectionModel()->selectedRows())
      if (ThumbnailItem* item = itemForRow(index.row())) item->setSelected(true);
  itemsReloaded();
  adjustSize();
  viewport()->update();
  // Tells accessibility clients that the list's children have changed.
  QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
  QAccessible::updateAccessibility(&reorder);
}

void ThumbnailSheetView::rowsChanged(int first, int last) {
  // Limits the range to existing cells; an empty range leaves the loop unentered.
  first = std::max(0, first);
  last = std::min(last, int(mAllItems.size()) - 1);
  bool sizesChanged = false;
  for (int row = first; row <= last; ++row) {
    ThumbnailItem* item = mAllItems[std::size_t(row)].get();
    // Size, label height and key are noted before dataChanged so that they can be compared with
    // the new values.
    const QSizeF size = item->originalSize();
    const double labelHeight = item->labelHeight();
    const QString key = item->thumbnailKey();
    item->dataChanged();
    // A request made under the old key is not this cell's any more.
    if (item->thumbnailKey() != key) mRequests->withdrawThumbnail(item, key);
    sizesChanged |= item->originalSize() != size || item->labelHeight() != labelHeight;
    // Once one size has changed the whole sheet is laid out and repainted below, so single cells
    // need no repaint of their own.
    if (!sizesChanged && positionOfRow(row) >= 0) setNeedsDisplayInRect(item->enclosingBounds());
  }
  if (sizesChanged) adjustSize();
}

ThumbnailItem* ThumbnailSheetView::createItem(int row) {
  (void)row;
  // reloadItems hands the new cell to mAllItems, which owns it.
  return new ThumbnailItem(this);
}

ThumbnailItem* ThumbnailSheetView::itemForRow(int row) const {
  return row >= 0 && row < int(mAllItems.size()) ? mAllItems[std::size_t(row)].get() : nullptr;
}

ThumbnailItem* ThumbnailSheetView::itemAtPosition(int position) const {
  // Takes a display position, not a row: with the display order {4, 2}, position 0 is the cell of
  // row 4.
  return position >= 0 && position < mVisibleItems.size() ? mVisibleItems[position] : nullptr;
}

// Replaces which rows are shown and in what order. The cells themselves are kept, and with them
// their images and selection. No value shows all rows in model order, whereas an empty list shows
// none.
void ThumbnailSheetView::setDisplayOrder(const std::optional<QList<int>>& rows) {
  mDisplayOrder = rows;
  mVisibleItems.clear();
  if (mDisplayOrder) {
    for (int row : *mDisplayOrder)
      if (ThumbnailItem* item = itemForRow(row)) mVisibleItems.append(item);
  } else {
    for (auto& item : mAllItems) mVisibleItems.append(item.get());
  }
  adjustSize();
  viewport()->update();
  QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
  QAccessible::updateAccessibility(&reorder);
}

int ThumbnailSheetView::rowAtPoint(const QPoint& point) const {
  const QPoint content = point + QPoint(0, verticalOffset());
  for (int position = 0; position < mVisibleItems.size(); ++position) {
    const ThumbnailItem* item = mVisibleItems[position];
    // The image's frame and the label count as hits, and the space around them does not, so a
    // click there can clear the selection.
    if (item->selectRect().contains(content) || item->labelRect().contains(content)) return position;
  }
  return -1;
}

// Searches the shown cells one by one and gives -1 for a row that does not exist or is not shown.
int ThumbnailSheetView::positionOfRow(int row) const {
  ThumbnailItem* item = itemForRow(row);
  return item ? int(mVisibleItems.indexOf(item)) : -1;
}

// --- Selection ---

void ThumbnailSheetView::selectRowIndexes(const QList<int>& positions, bool extend) {
  if (!extend) deselectAll();
  QList<int> ascending = positions;
  // Each select call sets the anchor, so ascending order leaves it at the highest position.
  std::sort(ascending.begin(), ascending.end());
  for (int position : ascending)
    if (ThumbnailItem* item = itemAtPosition(position)) select(true, item->row(), false, false);
}

void ThumbnailSheetView::deselectAll() {
  if (selectionModel()) {
    // Changing the selection model calls selectionChanged at once. The flag makes that return
    // early, since the cells are updated directly below.
    mSelecting = true;
    selectionModel()->clearSelection();
    mSelecting = false;
  }
  for (auto& item : mAllItems) item->setSelected(false);
  mInput->setAnchorRow(-1);
  viewport()->update();
  Q_EMIT thumbnailSelectionChanged();
}

void ThumbnailSheetView::selectAll() {
  if (!selectionModel() || !model() || mAllItems.empty()) return;
  mSelecting = true;
  const QModelIndex first = model()->index(0, 0, rootIndex());
  // The block reaches to the last row and column of the model, so rows left out of the display
  // order are selected too.
  const QModelIndex last =
      model()->index(int(mAllItems.size()) - 1, model()->columnCount(rootIndex()) - 1, rootIndex());
  selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
  mSelecting = false;
  for (auto& item : mAllItems) item->setSelected(true);
  viewport()->update();
  Q_EMIT thumbnailSelectionChanged();
}

// Selects or deselects one model row, keeping the selection model, the cells' own flags and the
// anchor in agreement. With unselectOther the others are cleared first, even when the row turns
// out not to exist.
void ThumbnailSheetView::select(bool select, int row, bool unselectOther, bool scroll) {
  if (!selectionModel() || !model()) return;
  mSelecting = true;
  if (unselectOther) {
    selectionModel()->clearSelection();
    for (auto& item : mAllItems) item->setSelected(false);
  }
  if (ThumbnailItem* item = itemForRow(row)) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    selectionModel()->select(
        index, (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
    // Moves the current index, from which moveCursor starts, and NoUpdate keeps that from altering
    // the selection.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    item->setSelected(select);
    if (select && scroll) {
      // Scrolls no further than needed to show the cell. In a viewport 600 high at scroll 0, a
      // cell ending at 649 sets the bar to 50, so its last line is the lowest one visible.
      const QRect wanted = item->rowRect();
      const int top = verticalOffset(), height = viewport()->height();
      if (wanted.top() < top)
        verticalScrollBar()->setValue(wanted.top());
      else if (wanted.bottom() > top + height)
        verticalScrollBar()->setValue(wanted.bottom() - height + 1);
    }
    // Range clicks start from the row selected last. Deselecting that row removes the anchor;
    // deselecting another leaves it.
    if (select)
      mInput->setAnchorRow(row);
    else if (mInput->anchorRow() == row)
      mInput->setAnchorRow(-1);
  }
  mSelecting = false;
  viewport()->update();
  Q_EMIT thumbnailSelectionChanged();
}

void ThumbnailSheetView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  // The base class call repaints the item view's own state and must run even for changes made by
  // the sheet itself.
  QAbstractItemView::selectionChanged(selected, deselected);
  if (mSelecting) return;
  // Someone else set the selection (the owner carrying it over from another view).
  for (auto& item : mAllItems) item->setSelected(mSelection.isRowSelected(item->row()));
  viewport()->update();
}

// --- Zoom and layout ---

void ThumbnailSheetView::adjustSize() {
  // Requests of the old layout are void: the boxes get other sizes.
  mRequests->withdrawAll();
  // Scroll bar space is already excluded from the viewport's width.
  const double sheetWidth = viewport()->width();
  QList<ThumbnailSheetLayout::CellSize> sizes;
  sizes.reserve(mVisibleItems.size());
  for (const ThumbnailItem* item : mVisibleItems) sizes.append({item->originalSize(), item->labelHeight()});
  // A column count of 0 lets the thumbnail width decide how many fit. The last argument is the
  // size that maps to this width, so one scale holds for the whole sheet.
  const ThumbnailSheetLayout::Result layout =
      ThumbnailSheetLayout::layOut(sizes, sheetWidth, mZoom->getThumbnailsWidth(), 0, mZoom->largestOriginalSize());
  mColumns = layout.columns;
  mScaleFactor = layout.scale;
  mContentHeight = layout.height;
  // The boxes come in the order of mVisibleItems. The loop counts the boxes because layOut returns
  // none when the largest size is not positive. Cells not shown keep their old boxes.
  for (int i = 0; i < layout.cells.size(); ++i)
    mVisibleItems[i]->setImageBounds(layout.cells[i].image, layout.cells[i].cell);
  // Needs the new mContentHeight for the scroll range.
  updateGeometries();
  mZoom->showWidthOnSlider();
  viewport()->update();
}

void ThumbnailSheetView::updateGeometries() {
  QScrollBar* bar = verticalScrollBar();
  // The maximum puts the end of the content at the bottom edge: 1500 of content in a viewport of
  // 600 scrolls to 900. Content that fits gives 0.
  bar->setRange(0, std::max(0, mContentHeight - viewport()->height()));
  bar->setPageStep(viewport()->height());
  bar->setSingleStep(20);
  QAbstractItemView::updateGeometries();
}

void ThumbnailSheetView::resizeEvent(QResizeEvent* event) {
  QAbstractItemView::resizeEvent(event);
  // Another width can change the column count and the gaps, so the cells are laid out anew.
  adjustSize();
}

// --- Geometry for the item-view machinery ---

int ThumbnailSheetView::verticalOffset() const { return verticalScrollBar()->value(); }

QRect ThumbnailSheetView::contentToViewport(const QRect& rect) const { return rect.translated(0, -verticalOffset()); }

QRect ThumbnailSheetView::visualRect(const QModelIndex& index) const {
  const ThumbnailItem* item = index.isValid() ? itemForRow(index.row()) : nullptr;
  // A row that is not shown gets an empty rect, as its box may date from an earlier layout.
  if (!item || positionOfRow(item->row()) < 0) return {};
  return contentToViewport(item->rowRect());
}

void ThumbnailSheetView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  const ThumbnailItem* item = index.isValid() ? itemForRow(index.row()) : nullptr;
  if (!item) return;
  const QRect wanted = item->rowRect();
  const int top = verticalOffset(), height = viewport()->height();
  // EnsureVisible moves the sheet only when the cell sticks out above or below, while the other
  // hints place it regardless. For centring, a cell with its middle at 1000 in a viewport of 600
  // gives 700. The scroll bar limits values beyond its range.
  if (hint == PositionAtTop || (hint == EnsureVisible && wanted.top() < top))
    verticalScrollBar()->setValue(wanted.top());
  else if (hint == PositionAtBottom || (hint == EnsureVisible && wanted.bottom() > top + height))
    verticalScrollBar()->setValue(wanted.bottom() - height + 1);
  else if (hint == PositionAtCenter)
    verticalScrollBar()->setValue(wanted.center().y() - height / 2);
}

QModelIndex ThumbnailSheetView::indexAt(const QPoint& point) const {
  // The whole cell answers (gaps included), so that a point between two images still names
  // the row a person means; clicks use rowAtPoint's tighter test.
  const QPoint content = point + QPoint(0, verticalOffset());
  // Yields the model index of the first shown cell that contains the point, or an invalid index if
  // there is none.
  for (const ThumbnailItem* item : mVisibleItems)
    if (item->enclosingBounds().contains(content)) return model()->index(item->row(), 0, rootIndex());
  return {};
}

bool ThumbnailSheetView::isIndexHidden(const QModelIndex& index) const {
  // Rows outside the display order count as hidden for the item view.
  return !index.isValid() || positionOfRow(index.row()) < 0;
}

QModelIndex ThumbnailSheetView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  (void)modifiers;
  const int last = numberOfRows() - 1;
  if (last < 0) return {};
  // Movement is worked out in display positions and turned back into a row at the end, so it
  // follows what is on screen. An invalid or hidden current index gives -1 and starts from
  // position 0.
  const int current = positionOfRow(currentIndex().row());
  int position = current < 0 ? 0 : current;
  switch (action) {
    case MoveUp:
      position -= mColumns;
      break;
    case MoveDown:
      position += mColumns;
      break;
    case MoveLeft:
    case MovePrevious:
      position -= 1;
      break;
    case MoveRight:
    case MoveNext:
      position += 1;
      break;
    case MoveHome:
      position = 0;
      break;
    case MoveEnd:
      position = last;
      break;
    // Other actions, such as paging, stay at the current position.
    default:
      break;
  }
  // The early return for an empty sheet keeps last at 0 or more, as the clamp and the lookup below
  // need.
  position = std::clamp(position, 0, last);
  return model()->index(mVisibleItems[position]->row(), 0, rootIndex());
}

void ThumbnailSheetView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (!selectionModel() || !model()) return;
  QItemSelection selection;
  // The rect comes in viewport coordinates and may have been drawn upwards or to the left, so it
  // is normalised before being moved into content coordinates.
  const QRect content = rect.normalized().translated(0, verticalOffset());
  for (const ThumbnailItem* item : mVisibleItems)
    if (item->rowRect().intersects(content)) {
      const QModelIndex index = model()->index(item->row(), 0, rootIndex());
      selection.select(index, index);
    }
  // One index per cell is enough, since the Rows flag widens it to the whole row.
  selectionModel()->select(selection, command | QItemSelectionModel::Rows);
}

QRegion ThumbnailSheetView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  // Hidden rows add nothing, because visualRect is empty for them.
  for (const QModelIndex& index : selection.indexes()) region += visualRect(index);
  return region;
}

// --- Drawing ---

void ThumbnailSheetView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().base());
  // The area to draw is moved into content coordinates, where the cells' boxes lie; the painter is
  // shifted to match, so cells draw with their boxes as they are.
  const QRect area = event->rect().translated(0, verticalOffset()) & mRequests->visibleArea();
  painter.translate(0, -verticalOffset());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!area.isEmpty()) drawReallyDirtyRect(painter, area);
  painter.end();
  // Asking on every paint covers scrolling and resizing without further hooks. The budget comes
  // last, after the visible cells have been drawn and requested.
  mRequests->requestThumbnails();
  mRequests->enforceImageBudget();
}

// Paints the cells that touch the area, from back to front: selection frame, shadow, white ground,
// image, accessory, then the label on its own background.
void ThumbnailSheetView::drawReallyDirtyRect(QPainter& painter, const QRect& area) {
  const bool emphasized = isEmphasized();
  // The selection takes the inactive colours when the sheet lacks the focus, while unselected
  // labels keep the active text colour.
  const QPalette::ColorGroup group = emphasized ? QPalette::Active : QPalette::Inactive;
  const QColor selection = palette().color(group, QPalette::Highlight);
  const QColor labelColor = palette().color(QPalette::Active, QPalette::Text);
  const QColor selectedLabelColor = palette().color(group, QPalette::HighlightedText);
  QTextOption centred(Qt::AlignHCenter | Qt::AlignTop);
  centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  const QFontMetrics metrics(font());
  for (ThumbnailItem* item : mVisibleItems) {
    if (!item->enclosingBounds().intersects(area)) continue;
    item->prepareDraw();
    const QRect image = item->imageBounds();
    if (item->selected()) {
      QPainterPath frame;
      frame.addRoundedRect(QRectF(item->selectRect()), 5, 5);
      painter.fillPath(frame, selection);
    }
    // Without an image there is no shadow. Three faint rects of growing size overlap, so the shade
    // is darkest near the image and fades outwards.
    if (item->shouldDrawShadow() && !item->imageCache().isNull()) {
      // A soft shadow down and to the right, as of paper on a desk.
      for (int spread = 3; spread >= 1; --spread)
        painter.fillRect(QRectF(image).translated(1, 1).adjusted(-spread + 1, -spread + 1, spread, spread),
                         QColor(0, 0, 0, 18));
    }
    // White is laid down before the image so that transparent parts of it show white, not the
    // sheet's background or the selection frame.
    if (shouldEraseThumbnailBackground()) painter.fillRect(image, Qt::white);
    item->drawInView(painter);
    item->drawAccessory(painter);
    const QString label = item->label();
    const QRect labelRect = item->labelRect();
    // The repaint area may touch the image alone, so the label is tested separately.
    if (label.isEmpty() || !labelRect.intersects(area)) continue;
    // Measures the wrapped label, cut to its box, so that the coloured ground fits the text and
    // does not spill below the box.
    const QRect text =
        metrics.boundingRect(labelRect, int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap), label) & labelRect;
    if (item->selected()) {
      QPainterPath pill;
      pill.addRoundedRect(
          QRectF(labelRect.center().x() - text.width() / 2.0 - 3, labelRect.top(), text.width() + 6, text.height()), 5,
          5);
      painter.fillPath(pill, selection);
    }
    painter.setPen(item->selected() ? selectedLabelColor : labelColor);
    // The text may fill as many lines as the box holds, so the width allowed is the box width
    // times that count, less 8. A box 120 wide and 34 high with lines of 16 holds 2 lines and
    // allows 232. Eliding in the middle keeps both ends of the label readable.
    const QString shown =
        metrics.elidedText(label, Qt::ElideMiddle,
                           labelRect.width() * std::max(1, labelRect.height() / std::max(1, metrics.height())) - 8);
    painter.drawText(QRectF(labelRect), shown, centred);
  }
}

bool ThumbnailSheetView::isEmphasized() const { return hasFocus() && isActiveWindow(); }

void ThumbnailSheetView::setNeedsDisplayInRect(const QRect& rect) {
  // The rect is in content coordinates. Since it is converted here, a delayed repaint uses the
  // scroll position at the time it is carried out, not when it was collected.
  if (!rect.isEmpty()) viewport()->update(contentToViewport(rect));
}
