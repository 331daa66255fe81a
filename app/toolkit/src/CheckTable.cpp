#include "toolkit/CheckTable.h"

#include <QHeaderView>
#include <QMouseEvent>

CheckTable::CheckTable(QWidget* parent) : MoreTableView(parent), mModel(new CheckTableModel(this)) {
  setModel(mModel);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  horizontalHeader()->hide();
  setColumnResizingMask(0, ColumnAutoresizing);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CheckTable::onSelectionChanged);
}

void CheckTable::setItems(const QVector<CheckItemPtr>& items) {
  mModel->setItems(items);
  // A model reset replaces nothing of the selection model; the connection stays.
}

void CheckTable::onSelectionChanged() {
  QModelIndexList selected = selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  const bool state = !mModel->items()[selected.first().row()]->mChecked;
  for (const QModelIndex& index : selected) {
    CheckItem& item = *mModel->items()[index.row()];
    const std::optional<bool> allowed = mClient ? mClient->checkTableAllowValue(this, state, item) : std::nullopt;
    if (allowed.value_or(true)) item.mChecked = state;
  }
  selectionModel()->clearSelection();  // ends the cycle: the empty selection stops at once
  mModel->reload();
}

void CheckTable::mouseMoveEvent(QMouseEvent* event) {
  // Dragging with the button held would extend the selection and toggle rows again.
  if (event->buttons() != Qt::NoButton) return;
  MoreTableView::mouseMoveEvent(event);
}
