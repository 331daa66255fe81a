// SelectedRowsModel: some rows of a results model, in their order there, with every role
// passed through. Main thread only.
#pragma once

#include <QSet>
#include <QSortFilterProxyModel>

class SelectedRowsModel : public QSortFilterProxyModel {
public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  void setRows(const QList<int>& rows) {
    mRows = QSet<int>(rows.begin(), rows.end());
    invalidateRowsFilter();
  }

protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
    return !sourceParent.isValid() && mRows.contains(sourceRow);
  }

private:
  QSet<int> mRows;
};
