/*
 * Shows a category tree without scroll bars and gives mouse presses their own meaning. The
 * disclosure area opens or closes a row, a left press on a selected row deselects it, and the
 * middle button toggles it. Uniform row heights are a precondition for rowsHeight, which
 * multiplies the first row's height by the number of rows that expansion currently reveals.
 */
#include "search/CategoryTable.h"

#include <QHeaderView>
#include <QMouseEvent>

CategoryTable::CategoryTable(QWidget* parent) : MoreOutlineView(parent) {
  header()->hide();
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setIndentation(10);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setFocusPolicy(Qt::NoFocus);  // no focus ring
  setUniformRowHeights(true);
  setExpandsOnDoubleClick(false);
}

int CategoryTable::visibleRowCount() const {
  if (!model()) return 0;
  int rows = 0;
  for (QModelIndex index = model()->index(0, 0); index.isValid(); index = indexBelow(index)) ++rows;
  return rows;
}

int CategoryTable::rowsHeight() const {
  if (!model() || model()->rowCount() == 0) return 0;
  return visibleRowCount() * std::max(1, rowHeight(model()->index(0, 0)));
}

// With the indentation of 10, a top-level row reacts from x = 3 to 19 and a row two levels down
// from 23 to 39.
bool CategoryTable::inDisclosureArea(const QModelIndex& index, int x) const {
  int level = 0;
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) ++level;
  const int x0 = int(level * indentation() + 3.0);
  return x >= x0 && x <= x0 + 16 && model()->hasChildren(index.siblingAtColumn(0));
}

void CategoryTable::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::MiddleButton) {
    if (index.isValid())
      selectionModel()->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    return;
  }
  // A left press on empty space is swallowed, because the base class would clear the selection.
  if (event->button() != Qt::LeftButton || !index.isValid()) {
    if (event->button() != Qt::LeftButton) MoreOutlineView::mousePressEvent(event);
    return;
  }
  if (inDisclosureArea(index, int(event->position().x()))) {
    setExpanded(index.siblingAtColumn(0), !isExpanded(index.siblingAtColumn(0)));
    return;
  }
  // Only this row is deselected; the base class would instead reduce the selection to it.
  if (selectionModel()->isRowSelected(index.row(), index.parent())) {
    selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return;
  }
  MoreOutlineView::mousePressEvent(event);
}

// Takes selected rows at any depth below index, but not index itself, and deselects them in one
// call so that the selection changes once.
void CategoryTable::deselectInside(const QModelIndex& index) {
  if (!selectionModel()) return;
  QItemSelection inside;
  for (const QModelIndex& selected : selectionModel()->selectedRows()) {
    for (QModelIndex up = selected.parent(); up.isValid(); up = up.parent()) {
      if (up == index.siblingAtColumn(0)) {
        inside.select(selected, selected);
        break;
      }
    }
  }
  if (!inside.isEmpty()) selectionModel()->select(inside, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}
