/*
 * Turns key, mouse and context menu events into selection changes, drags and zooming. It filters
 * the events of both the sheet and its viewport: keys are taken from the sheet, mouse buttons and
 * gestures from the viewport. A press just records where it happened, a move far enough from there
 * starts a drag, and a release changes the selection, so the three depend on the stored location
 * and on mDragInProgress. Mouse events are consumed, which keeps the item view's own selection and
 * drag handling from running as well.
 */
#include "toolkit/ThumbnailSheetInput.h"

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
#include "toolkit/ThumbnailSelection.h"
#include "toolkit/ThumbnailSheetView.h"
#include "toolkit/ThumbnailZoom.h"

namespace {
constexpr double kDragDistance = 6.0;  // points moved (across and down together) before a drag
}  // namespace

ThumbnailSheetInput::ThumbnailSheetInput(ThumbnailSheetView* sheet) : QObject(sheet), mSheet(sheet) {
  sheet->installEventFilter(this);
  sheet->viewport()->installEventFilter(this);
}

bool ThumbnailSheetInput::eventFilter(QObject* watched, QEvent* event) {
  const bool onViewport = watched == mSheet->viewport();
  switch (event->type()) {
    case QEvent::KeyPress:
      // When keyPress returns false the key goes on to the item view.
      return !onViewport && keyPress(static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      if (!onViewport) mSheet->viewport()->update();  // the selection's colour follows the focus
      return false;
    case QEvent::ContextMenu:
      return contextMenu(static_cast<QContextMenuEvent*>(event));
    default:
      break;
  }
  if (!onViewport) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      mousePress(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::MouseButtonRelease:
      mouseRelease(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::MouseMove:
      mouseMove(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::MouseButtonDblClick:
      mouseDoubleClick(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::NativeGesture:
      mSheet->zoom()->pinch(static_cast<QNativeGestureEvent*>(event));
      return true;
    default:
      return false;
  }
}

bool ThumbnailSheetInput::keyPress(QKeyEvent* event) {
  const int last = mSheet->numberOfRows() - 1;
  // Searches in display order, so with several cells selected the arrow keys start from the
  // foremost one.
  auto firstSelectedPosition = [this, last] {
    for (int position = 0; position <= last; ++position)
      if (mSheet->itemAtPosition(position)->selected()) return position;
    return -1;
  };
  const int key = event->key();
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    if (event->matches(QKeySequence::SelectAll)) {
      mSheet->selectAll();
      return true;
    }
    // Returning true keeps the key from the item view, while ignoring the event lets it travel on
    // to the parent widget.
    event->ignore();  // the window's shortcuts, not the selection
    return true;
  }
  if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) {
    const int start = firstSelectedPosition();
    const int columns = mSheet->columns();
    int position;
    // With nothing selected, Down and Right begin at the first cell, Up and Left at the last.
    if (start < 0)
      position = (key == Qt::Key_Down || key == Qt::Key_Right) ? 0 : std::max(0, last);
    else if (key == Qt::Key_Up)
      position = start - columns;
    else if (key == Qt::Key_Down)
      position = start + columns;
    else if (key == Qt::Key_Left)
      position = start - 1;
    else
      position = start + 1;
    // With 4 columns and 10 cells, Down from position 8 gives 12 and stops at 9. On an empty sheet
    // last is -1, so the upper bound is raised to 0 to keep the clamp valid, and the lookup below
    // then finds no cell.
    position = std::clamp(position, 0, std::max(0, last));
    if (ThumbnailItem* item = mSheet->itemAtPosition(position)) mSheet->select(true, item->row(), true, true);
    return true;
  }
  QScrollBar* bar = mSheet->verticalScrollBar();
  if (key == Qt::Key_Home) {
    bar->setValue(0);
    return true;
  }
  if (key == Qt::Key_End) {
    bar->setValue(bar->maximum());
    return true;
  }
  return false;  // the item view's own keys
}

void ThumbnailSheetInput::mousePress(QMouseEvent* event) {
  // The selection is left alone until the release, so that pressing one of several selected cells
  // can begin a drag of them all.
  mMouseDownLocation = event->position().toPoint();
  mMouseDownOnCell = mSheet->rowAtPoint(mMouseDownLocation) >= 0;
  mSheet->setFocus(Qt::MouseFocusReason);
  event->accept();
}

void ThumbnailSheetInput::mouseRelease(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || mDragInProgress) return;
  mMouseDownLocation = event->position().toPoint();
  const int position = mSheet->rowAtPoint(mMouseDownLocation);
  const ThumbnailSelection& selection = mSheet->selection();
  if (position < 0) {
    if (mAllowsEmptySelection && mSheet->numberOfRows() > 0) mSheet->deselectAll();
    return;
  }
  const int row = mSheet->itemAtPosition(position)->row();
  const Qt::KeyboardModifiers held = event->modifiers();
  if (mAllowsMultipleSelection) {
    if (held & (Qt::ControlModifier | Qt::MetaModifier)) {
      mSheet->select(!selection.isRowSelected(row), row, false, false);
      return;
    }
    // The anchor is kept as a model row, but a range runs over display positions. It is -1 when no
    // anchor is set or its row is not shown, and the click is then treated as a plain one.
    const int anchor = mSheet->positionOfRow(mAnchorRow);
    if ((held & Qt::ShiftModifier) && anchor >= 0 && anchor != position) {
      // The range is added to the selection. Its ends are taken from a local copy, since each
      // select call moves the anchor.
      for (int p = std::min(anchor, position); p <= std::max(anchor, position); ++p)
        mSheet->select(true, mSheet->itemAtPosition(p)->row(), false, false);
      return;
    }
  }
  // A plain click on a selected cell keeps the selection (a drag or a double click may follow).
  if (selection.isRowSelected(row)) return;
  mSheet->select(true, row, true, false);
}

void ThumbnailSheetInput::mouseMove(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || mDragInProgress || !mMouseDownOnCell) return;
  const QPoint moved = event->position().toPoint() - mMouseDownLocation;
  // Across and down are added, not measured in a straight line: 3 and 3 make 6 and start a drag.
  if (std::abs(moved.x()) + std::abs(moved.y()) < kDragDistance) return;
  // The cell under the press is dragged, even if the pointer has since moved over another.
  const int position = mSheet->rowAtPoint(mMouseDownLocation);
  if (position >= 0) dragRows(position);
}

void ThumbnailSheetInput::dragRows(int position) {
  QAbstractItemModel* model = mSheet->model();
  if (!model) return;
  const ThumbnailItem* item = mSheet->itemAtPosition(position);
  const int row = item->row();
  // The selection when it holds the cell pressed, else that cell alone.
  const ThumbnailSelection& selection = mSheet->selection();
  QList<int> rows = selection.isRowSelected(row) ? selection.selectedRowIndexes() : QList<int>{row};
  QModelIndexList indexes;
  for (int r : rows) indexes.append(model->index(r, 0, mSheet->rootIndex()));
  QMimeData* data = model->mimeData(indexes);
  // A model may have nothing to offer for these rows, so this is tested before a drag object is
  // made.
  if (!data) return;
  auto* drag = new QDrag(mSheet);
  drag->setMimeData(data);
  if (!item->imageCache().isNull()) {
    const QSize size = item->imageBounds().size();
    drag->setPixmap(QPixmap::fromImage(item->imageCache().scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The hot spot is the press measured from the image's corner, so the picture stays under the
    // pointer where it was gripped.
    drag->setHotSpot(mMouseDownLocation - mSheet->contentToViewport(item->imageBounds()).topLeft());
  }
  mDragInProgress = true;
  // exec returns when the drag ends and handles events meanwhile; the flag keeps a move or release
  // in that time from starting another drag or changing the selection.
  drag->exec(Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, Qt::CopyAction);
  mDragInProgress = false;
}

void ThumbnailSheetInput::mouseDoubleClick(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const int position = mSheet->rowAtPoint(event->position().toPoint());
  if (position >= 0)
    Q_EMIT mSheet->doubleClicked(
        mSheet->model()->index(mSheet->itemAtPosition(position)->row(), 0, mSheet->rootIndex()));
}

bool ThumbnailSheetInput::contextMenu(QContextMenuEvent* event) {
  const int position = mSheet->rowAtPoint(event->pos());
  if (!mContextualMenu || position < 0) return false;  // the sheet passes it on
  event->accept();
  const int row = mSheet->itemAtPosition(position)->row();
  const ThumbnailSelection& selection = mSheet->selection();
  // Filled only when the click lands outside the selection. Then the clicked cell is selected
  // before the menu is populated, so that the menu applies to it.
  std::optional<QList<int>> previously;
  if (!selection.isRowSelected(row)) {
    previously = selection.selectedRowIndexes();
    mSheet->select(true, row, true, false);
  }
  Q_EMIT mSheet->populateContextualMenu(mContextualMenu);
  mContextualMenu->exec(event->globalPos());
  if (previously) {
    // The selection the menu replaced comes back once the menu has closed.
    QList<int> positions;
    // selectRowIndexes takes display positions, so the saved rows are converted; rows no longer
    // shown drop out.
    for (int r : *previously)
      if (const int p = mSheet->positionOfRow(r); p >= 0) positions.append(p);
    mSheet->selectRowIndexes(positions, false);
  }
  return true;
}
