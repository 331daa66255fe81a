/*
 * Presents a list of shared check items as a flat one-column table, reading title, check mark and
 * tooltip from the items at each request. Replacing the list resets the model, whereas a change
 * inside an item needs only reload().
 */
#include "toolkit/CheckTableModel.h"

// The table is flat: a valid parent is a row, and rows have no children.
int CheckTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(mItems.size()); }
int CheckTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant CheckTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= mItems.size()) return QVariant();
  const CheckItem& item = *mItems[index.row()];
  switch (role) {
    case Qt::DisplayRole: return item.mTitle;
    case Qt::CheckStateRole: return item.mChecked ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole: return item.mTooltip.isEmpty() ? QVariant() : QVariant(item.mTooltip);
    default: return QVariant();
  }
}

Qt::ItemFlags CheckTableModel::flags(const QModelIndex& index) const {
  // Not user-checkable: a click changes the state through the selection.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void CheckTableModel::setItems(QVector<CheckItemPtr> items) {
  beginResetModel();
  mItems = std::move(items);
  endResetModel();
}

void CheckTableModel::reload() {
  // The last row is size - 1, so an empty list has no range to announce.
  if (!mItems.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(int(mItems.size()) - 1, 0));
}
