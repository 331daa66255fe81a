/*
 * A tree view with slow-click editing, a context menu that follows the selection, and a delegate
 * that can veto keys, presses, drags and edits. A press records its row and whether that row was
 * the sole selection; the release checks this and starts a timer, and the timer opens the editor
 * unless a new press, a double click or hiding stops it first. A second timer delays the refit of
 * the last column after showing or resizing.
 */
#include "toolkit/MoreOutlineView.h"

#include <QMetaMethod>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>

#include "ColumnRefit.h"
#include "toolkit/MoreOutlineViewDelegate.h"

namespace {
// A press held longer than this is no click that edits.
constexpr qint64 kLongestEditingClickMs = 250;
}

MoreOutlineView::MoreOutlineView(QWidget* parent) : QTreeView(parent) {
  mRefitTimer.setSingleShot(true);
  connect(&mRefitTimer, &QTimer::timeout, this, &MoreOutlineView::adjustAutoresizeColumn);
  mDelayedEdit.setSingleShot(true);
  connect(&mDelayedEdit, &QTimer::timeout, this, &MoreOutlineView::delayedEditing);
  // Qt's own click triggers stay off, since editing by click goes through mDelayedEdit.
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  // The last section is sized by the refit instead.
  header()->setStretchLastSection(false);
}

void MoreOutlineView::setOutlineDelegate(MoreOutlineViewDelegate* delegate) {
  mDelegate = delegate;
  // The open-hand cursor needs move events with no button down, which arrive only with tracking
  // on. The delegate's columns are looked at here once, so a delegate that gains its first
  // draggable column later must be set again.
  setMouseTracking(delegate && !delegate->draggableColumnsForOutlineView(this).isEmpty());
}

void MoreOutlineView::setColumnAutoresizing(int column, bool autoresizing) {
  if (column < 0) return;
  // Columns skipped by the growth default to autoresizing, as do those beyond the list.
  if (mAutoresizing.size() <= column) mAutoresizing.resize(column + 1, true);
  mAutoresizing[column] = autoresizing;
}

void MoreOutlineView::adjustAutoresizeColumn() {
  if (!model()) return;
  bool counts = false;
  // One autoresizing column is enough to allow the refit, even if it is not the last one.
  for (int i = 0; i < header()->count(); ++i) counts = counts || i >= mAutoresizing.size() || mAutoresizing[i];
  if (counts) SizeLastSectionToFit(header(), viewport()->width());
}

void MoreOutlineView::showEvent(QShowEvent* event) {
  mRefitTimer.start(0);
  QTreeView::showEvent(event);
}

void MoreOutlineView::hideEvent(QHideEvent* event) {
  mRefitTimer.stop();
  // A pending edit must not open in a hidden view.
  mDelayedEdit.stop();
  QTreeView::hideEvent(event);
}

void MoreOutlineView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  // Each resize restarts the wait, so a run of them leads to one refit a second after the last.
  mRefitTimer.start(1000);
}

void MoreOutlineView::keyPressEvent(QKeyEvent* event) {
  if (mDelegate && mDelegate->outlineViewWillHandleKeyDown(this, event) == false) return;
  if (event->key() == Qt::Key_Escape && state() != EditingState) {
    event->accept();  // Escape outside an edit does nothing
    return;
  }
  QTreeView::keyPressEvent(event);
}

bool MoreOutlineView::isSoleSelectedRow(const QModelIndex& index) const {
  if (!index.isValid() || !selectionModel()) return false;
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.size() == 1 && rows.first().row() == index.row() && rows.first().parent() == index.parent();
}

void MoreOutlineView::mousePressEvent(QMouseEvent* event) {
  mCurrentMouseDownAllowsChangingSelection = true;
  mDelayedEdit.stop();
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::MiddleButton) {
    if (isSignalConnected(QMetaMethod::fromSignal(&MoreOutlineView::middleClicked)) && index.isValid()) {
      // A middle click inside a selection keeps all its rows; elsewhere it selects the clicked row
      // first, so listeners find it selected.
      if (!selectionModel()->isRowSelected(index.row(), index.parent()))
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      Q_EMIT middleClicked();
      return;
    }
    QTreeView::mousePressEvent(event);
    return;
  }
  mPressedIndex = index;
  // Must be read before the base class handles the press, which may select the row; otherwise the
  // click that selects a row could also start editing it.
  mPressedWasSoleSelection = isSoleSelectedRow(index);
  mPressTime.start();
  mPressHandled = true;
  const int column = columnAt(int(event->position().x()));
  if (mDelegate && column >= 0 &&
      mDelegate->outlineViewWillHandleMouseDown(this, event, column, index.siblingAtColumn(column)) == false) {
    // A press refused by the delegate must not lead to an edit on release.
    mPressHandled = false;
    return;
  }
  QTreeView::mousePressEvent(event);
}

void MoreOutlineView::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !mPressHandled) return;
  mPressHandled = false;
  // The row must be the sole selection both before the press and after the release.
  const bool qualifies = mAllowSingleClickDelayedEditing && mPressedWasSoleSelection &&
                         isSoleSelectedRow(mPressedIndex) && mPressTime.elapsed() < kLongestEditingClickMs;
  if (!qualifies) return;
  const double threshold = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
  // Waits slightly longer than a double click can take, so that its second press can cancel the
  // edit: an interval of 400 ms gives 430 ms. Intervals of 100 ms or less use 330 ms.
  const double delay = threshold > 0.1 ? threshold + 0.03 : 0.33;
  mDelayedEdit.start(int(delay * 1000.0 + 0.5));
}

void MoreOutlineView::mouseDoubleClickEvent(QMouseEvent* event) {
  mDelayedEdit.stop();
  mPressHandled = false;  // a double click never starts a slow-click edit
  QTreeView::mouseDoubleClickEvent(event);
}

void MoreOutlineView::delayedEditing() {
  if (!selectionModel()) return;
  const QModelIndexList rows = selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  const QModelIndex item = rows.first().siblingAtColumn(0);
  // With a delegate, the edit needs an explicit true; the other delegate questions stop only on
  // false.
  if (mDelegate && mDelegate->outlineViewShouldAutoEdit(this, 0, item) != true) return;
  edit(item);
}

void MoreOutlineView::mouseMoveEvent(QMouseEvent* event) {
  if (mDelegate && event->buttons() == Qt::NoButton) {
    const QVector<int> columns = mDelegate->draggableColumnsForOutlineView(this);
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool overDraggable = index.isValid() && columns.contains(index.column());
    if (overDraggable) viewport()->setCursor(Qt::OpenHandCursor);
    else viewport()->unsetCursor();
  }
  QTreeView::mouseMoveEvent(event);
}

// Settles the selection before the delegate fills the menu: empty space clears it, an unselected
// row becomes the only one, and a row already selected keeps the whole selection. Returns null
// when no menu is set.
QMenu* MoreOutlineView::menuForEvent(const QPoint& pos) {
  if (!mContextualMenu) return nullptr;
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) {
    clearSelection();
  } else if (!selectionModel()->isRowSelected(index.row(), index.parent())) {
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setCurrentIndex(index);
  }
  if (mDelegate) mDelegate->outlineViewPopulateContextualMenu(this, mContextualMenu);
  return mContextualMenu;
}

void MoreOutlineView::contextMenuEvent(QContextMenuEvent* event) {
  if (QMenu* menu = menuForEvent(viewport()->mapFrom(this, event->pos()))) menu->popup(event->globalPos());
}

void MoreOutlineView::startDrag(Qt::DropActions supportedActions) {
  if (mDelegate) {
    const QPoint where = viewport()->mapFromGlobal(QCursor::pos());
    if (mDelegate->outlineViewCanDragRows(this, selectionModel()->selectedRows(), where) == false) return;
  }
  QTreeView::startDrag(supportedActions);
}

void MoreOutlineView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Return, Tab and Backtab end the edit here; none moves on to edit the next cell.
  const bool moving = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
  QTreeView::closeEditor(editor, moving ? QAbstractItemDelegate::SubmitModelCache : hint);
  // Gives the keyboard back to the tree once an edit is submitted; other hints, such as a revert,
  // do not take focus here.
  if (moving || hint == QAbstractItemDelegate::SubmitModelCache) setFocus(Qt::OtherFocusReason);
}
