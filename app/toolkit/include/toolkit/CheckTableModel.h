// CheckTableModel: the rows of a CheckTable, one column of titles with their check states
// (no widgets here). The items' states are changed in place by the table. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QVector>

#include "toolkit/CheckItem.h"

class CheckTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void setItems(QVector<CheckItemPtr> items);
  const QVector<CheckItemPtr>& items() const { return mItems; }
  // Tells the views that every row's state may have changed.
  void reload();

private:
  QVector<CheckItemPtr> mItems;
};
