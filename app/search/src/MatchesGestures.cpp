#include "search/MatchesGestures.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {
int ValidRowAt(const QAbstractItemView* view, const QPoint& position) {
  const QModelIndex index = view->model() ? view->indexAt(position) : QModelIndex();
  return index.isValid() ? index.row() : -1;
}

bool RowSelected(const QAbstractItemView* view, int row) {
  return view->selectionModel() && view->selectionModel()->isRowSelected(row, QModelIndex());
}
}  // namespace

MatchesGestures::MatchesGestures(QAbstractItemView* view)
    : QObject(view), mView(view), mContextualMenu(new QMenu(view)) {
  mContextualMenu->setObjectName("resultsContextualMenu");
  view->setDragEnabled(true);
  view->setDragDropMode(QAbstractItemView::DragOnly);
  // Files may be copied, moved or linked wherever they are dropped.
  view->setDefaultDropAction(Qt::CopyAction);
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
}

bool MatchesGestures::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mView && event->type() == QEvent::KeyPress) return keyPress(event);
  if (watched != mView->viewport()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonDblClick:
      return mouseDoubleClick(event);
    case QEvent::MouseButtonPress:
      return middleClick(event);
    case QEvent::ContextMenu:
      return contextMenu(event);
    default:
      return false;
  }
}

bool MatchesGestures::mouseDoubleClick(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  if (mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return false;  // only the selection changes
  const int row = ValidRowAt(mView, mouse->position().toPoint());
  // The first click selected the row; the second one, on a selected row, acts.
  if (row < 0 || !RowSelected(mView, row)) return false;
  emit doubleClick(mView);
  return true;
}

bool MatchesGestures::middleClick(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::MiddleButton) return false;
  const int row = ValidRowAt(mView, mouse->position().toPoint());
  if (row < 0) return false;
  selectRowAloneUnlessSelected(row);
  emit otherClick(mView);
  return true;
}

bool MatchesGestures::keyPress(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // The application's own rewrite may take Ctrl off Return; the keyboard state keeps it.
    const Qt::KeyboardModifiers held = key->modifiers() | QGuiApplication::keyboardModifiers();
    emit hitEnter(mView, (held & (Qt::ControlModifier | Qt::MetaModifier)) != 0);
    return true;
  }
  if (key->key() == Qt::Key_Space && !(key->modifiers() & ~Qt::KeypadModifier)) {
    emit hitSpace(mView);
    return true;
  }
  // Other keys, Ctrl ones included, keep the view's own handling (arrows, select all, type
  // to select); the menus' shortcuts have had their turn before the view sees a key.
  return false;
}

bool MatchesGestures::contextMenu(QEvent* event) {
  auto* menuEvent = static_cast<QContextMenuEvent*>(event);
  const int row = ValidRowAt(mView, menuEvent->pos());
  if (row < 0) return true;  // no menu outside the rows
  QItemSelectionModel* selection = mView->selectionModel();
  const bool keepSelection = selection && !RowSelected(mView, row);
  QItemSelection previous;
  QModelIndex previousCurrent;
  if (keepSelection) {
    previous = selection->selection();
    previousCurrent = selection->currentIndex();
    selectRowAloneUnlessSelected(row);
  }
  emit populateContextualMenu(mContextualMenu);
  if (!mContextualMenu->isEmpty()) mContextualMenu->exec(menuEvent->globalPos());
  // The menu's own loop has ended: the rows selected before it are selected again.
  if (keepSelection && mView->selectionModel() == selection) {
    selection->setCurrentIndex(previousCurrent, QItemSelectionModel::NoUpdate);
    selection->select(previous, QItemSelectionModel::ClearAndSelect);
  }
  return true;
}

void MatchesGestures::selectRowAloneUnlessSelected(int row) {
  if (RowSelected(mView, row) || !mView->selectionModel()) return;
  const QModelIndex index = mView->model()->index(row, 0);
  mView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
