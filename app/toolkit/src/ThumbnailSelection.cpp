/*
 * Reads the selection from the sheet's selection model, in model rows rather than display
 * positions; without a selection model nothing counts as selected.
 */
#include "toolkit/ThumbnailSelection.h"

#include <algorithm>

#include "toolkit/ThumbnailSheetView.h"

QList<int> ThumbnailSelection::selectedRowIndexes() const {
  QList<int> rows;
  const QItemSelectionModel* selection = mSheet->selectionModel();
  if (!selection) return rows;
  for (const QModelIndex& index : selection->selectedRows()) rows.append(index.row());
  // selectedRows promises no order, so the rows are sorted for callers.
  std::sort(rows.begin(), rows.end());
  return rows;
}

int ThumbnailSelection::numberOfSelectedRows() const { return int(selectedRowIndexes().size()); }

int ThumbnailSelection::selectedRow() const {
  const QList<int> rows = selectedRowIndexes();
  // Several selected rows give -1, just as none does.
  return rows.size() == 1 ? rows.first() : -1;
}

bool ThumbnailSelection::isRowSelected(int row) const {
  return mSheet->selectionModel() && mSheet->model() &&
         mSheet->selectionModel()->isRowSelected(row, mSheet->rootIndex());
}
