// ThumbnailSheetView: what the keys, the mouse and pinches do to the sheet.
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <optional>

#include "toolkit/ThumbnailItem.h"
#include "toolkit/ThumbnailSheetLayout.h"
#include "toolkit/ThumbnailSheetView.h"

namespace {
// The sum is compared, not the straight distance: 3 across and 3 down start a drag, 3 and 2 do
// not.
constexpr double kDragDistance = 6.0;  // points moved (across and down together) before a drag
}  // namespace

// --- Keys and mouse ---

void ThumbnailSheetView::keyPressEvent(QKeyEvent* event) {
  const int last = numberOfRows() - 1;
  // Arrow keys move from the selected cell that comes first in display order, whichever was
  // clicked last. With no selection, Down and Right begin at the first cell, Up and Left at the
  // last.
  auto firstSelectedPosition = [this] {
    for (int position = 0; position < mVisibleItems.size(); ++position)
      if (mVisibleItems[position]->selected()) return position;
    return -1;
  };
  const int key = event->key();
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    if (event->matches(QKeySequence::SelectAll)) {
      selectAll();
      return;
    }
    event->ignore();  // the window's shortcuts, not the selection
    return;
  }
  if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) {
    const int start = firstSelectedPosition();
    int position;
    if (start < 0)
      position = (key == Qt::Key_Down || key == Qt::Key_Right) ? 0 : std::max(0, last);
    else if (key == Qt::Key_Up)
      position = start - mColumns;
    else if (key == Qt::Key_Down)
      position = start + mColumns;
    else if (key == Qt::Key_Left)
      position = start - 1;
    else
      position = start + 1;
    // With 10 cells in 4 columns, Down from position 7 gives 11 and ends at 9; Up from 2 gives -2
    // and ends at 0. On an empty sheet last is -1, and the inner max keeps the upper bound from
    // falling below the lower, which std::clamp requires.
    position = std::clamp(position, 0, std::max(0, last));
    if (ThumbnailItem* item = itemAtPosition(position)) select(true, item->row(), true, true);
    return;
  }
  // Home and End only scroll; the selection stays as it is.
  if (key == Qt::Key_Home) {
    verticalScrollBar()->setValue(0);
    return;
  }
  if (key == Qt::Key_End) {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    return;
  }
  QAbstractItemView::keyPressEvent(event);
}

// A press changes no selection, only notes where it happened. mouseReleaseEvent() does the
// selecting, so a press on one of several selected cells can still become a drag of them all.
void ThumbnailSheetView::mousePressEvent(QMouseEvent* event) {
  mMouseDownLocation = event->position().toPoint();
  mMouseDownOnCell = rowAtPoint(mMouseDownLocation) >= 0;
  setFocus(Qt::MouseFocusReason);
  event->accept();
}

void ThumbnailSheetView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || mDragInProgress) return;
  mMouseDownLocation = event->position().toPoint();
  const int position = rowAtPoint(mMouseDownLocation);
  if (position < 0) {
    if (mAllowsEmptySelection && numberOfRows() > 0) deselectAll();
    return;
  }
  const int row = mVisibleItems[position]->row();
  const Qt::KeyboardModifiers held = event->modifiers();
  if (mAllowsMultipleSelection) {
    if (held & (Qt::ControlModifier | Qt::MetaModifier)) {
      select(!isRowSelected(row), row, false, false);
      return;
    }
    // The range runs over positions, not rows, so it follows the order on screen, in either
    // direction: an anchor at 5 and a click at 2 select 2 to 5. If the anchor row is not shown or
    // is the clicked cell, the click is handled as a plain one.
    const int anchor = positionOfRow(mLastSelectedIdx);
    if ((held & Qt::ShiftModifier) && anchor >= 0 && anchor != position) {
      for (int p = std::min(anchor, position); p <= std::max(anchor, position); ++p)
        select(true, mVisibleItems[p]->row(), false, false);
      return;
    }
  }
  // A plain click on a selected cell keeps the selection (a drag or a double click may follow).
  if (isRowSelected(row)) return;
  select(true, row, true, false);
}

void ThumbnailSheetView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || mDragInProgress || !mMouseDownOnCell) return;
  const QPoint moved = event->position().toPoint() - mMouseDownLocation;
  if (std::abs(moved.x()) + std::abs(moved.y()) < kDragDistance) return;
  // The cell under the press is dragged, not the one the pointer has reached by now.
  const int position = rowAtPoint(mMouseDownLocation);
  if (position >= 0) dragRows(position);
}

void ThumbnailSheetView::dragRows(int position) {
  if (!model()) return;
  const int row = mVisibleItems[position]->row();
  // The selection when it holds the cell pressed, else that cell alone.
  QList<int> rows = isRowSelected(row) ? selectedRowIndexes() : QList<int>{row};
  QModelIndexList indexes;
  for (int r : rows) indexes.append(model()->index(r, 0, rootIndex()));
  // The model decides what is carried; when it gives no data, no drag starts. QDrag takes
  // ownership of the data in setMimeData().
  QMimeData* data = model()->mimeData(indexes);
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  const ThumbnailItem* item = mVisibleItems[position];
  if (!item->imageCache().isNull()) {
    const QSize size = item->imageBounds().size();
    drag->setPixmap(QPixmap::fromImage(item->imageCache().scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The hot spot is the press point measured from the picture's corner, so the picture hangs
    // from the pointer where it was grabbed. A press at (30, 40) on a picture at (10, 20) gives
    // (20, 20).
    drag->setHotSpot(mMouseDownLocation - contentToViewport(item->imageBounds()).topLeft());
  }
  // exec() runs its own event loop until the drop. The flag keeps mouse events that arrive
  // meanwhile from starting a second drag or changing the selection.
  mDragInProgress = true;
  drag->exec(Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, Qt::CopyAction);
  mDragInProgress = false;
}

// The offered actions are not used, since dragRows() sets its own. The cell comes from the last
// noted mouse position because no event is passed in.
void ThumbnailSheetView::startDrag(Qt::DropActions supportedActions) {
  (void)supportedActions;
  const int position = rowAtPoint(mMouseDownLocation);
  if (position >= 0) dragRows(position);
}

void ThumbnailSheetView::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const int position = rowAtPoint(event->position().toPoint());
  if (position >= 0) Q_EMIT doubleClicked(model()->index(mVisibleItems[position]->row(), 0, rootIndex()));
}

void ThumbnailSheetView::contextMenuEvent(QContextMenuEvent* event) {
  const int position = rowAtPoint(event->pos());
  // An ignored event goes on to the parent widget, which may have a menu of its own.
  if (!mContextualMenu || position < 0) {
    event->ignore();
    return;
  }
  event->accept();
  const int row = mVisibleItems[position]->row();
  // Set only when the menu click replaces the selection. An optional is needed because the earlier
  // selection may have been empty, and that too has to be put back.
  std::optional<QList<int>> previously;
  if (!isRowSelected(row)) {
    previously = selectedRowIndexes();
    select(true, row, true, false);
  }
  // Emitted before the menu opens, so that directly connected slots can fill it for the selection
  // just made.
  Q_EMIT populateContextualMenu(mContextualMenu);
  mContextualMenu->exec(event->globalPos());
  if (previously) {
    // The selection the menu replaced comes back once the menu has closed.
    QList<int> positions;
    // Rows are remembered, then turned into positions only now, because the cells may have changed
    // while the menu was open. A row no longer shown is left out.
    for (int r : *previously)
      if (const int p = positionOfRow(r); p >= 0) positions.append(p);
    selectRowIndexes(positions, false);
  }
}

bool ThumbnailSheetView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    pinch(event);
    return true;
  }
  return QAbstractItemView::viewportEvent(event);
}

void ThumbnailSheetView::focusInEvent(QFocusEvent* event) {
  QAbstractItemView::focusInEvent(event);
  viewport()->update();  // the selection's colour follows the focus
}

void ThumbnailSheetView::focusOutEvent(QFocusEvent* event) {
  QAbstractItemView::focusOutEvent(event);
  viewport()->update();
}

bool ThumbnailSheetView::isEmphasized() const { return hasFocus() && isActiveWindow(); }

// The static_cast relies on viewportEvent() passing on events of type NativeGesture.
void ThumbnailSheetView::pinch(QEvent* event) {
  auto* gesture = static_cast<QNativeGestureEvent*>(event);
  switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
      // The scroll position is noted before any width changes. While mViewIsInZoomingEventLoop is
      // set, requestThumbnails() asks for nothing.
      saveScrollingOrigin();
      mBeginMagnificationWidth = mThumbnailsWidth;
      mMagnificationFactor = 1.0;
      mViewIsInZoomingEventLoop = true;
      break;
    case Qt::ZoomNativeGesture:
      // Gesture values are increments, summed from 1.0 and applied to the width at the start of
      // the pinch, so truncation does not build up from step to step. From 90, an increment of
      // 0.25 gives 112.5, cut to 112.
      mMagnificationFactor = std::max(0.1, mMagnificationFactor + gesture->value());
      mThumbnailsWidth = std::max<double>(ThumbnailSheetLayout::kMinimumWidth,
                                          std::trunc(mMagnificationFactor * mBeginMagnificationWidth));
      adjustSize();
      storeWidth();
      adjustScrollOriginWhileZooming();
      break;
    case Qt::EndNativeGesture:
      if (mViewIsInZoomingEventLoop) {
        // Cleared before the repaint is asked for, so that the next draw may request images at the
        // final size.
        mViewIsInZoomingEventLoop = false;
        adjustSize();
        viewport()->update();
      }
      break;
    default:
      break;
  }
}
