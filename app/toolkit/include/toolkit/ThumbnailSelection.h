// ThumbnailSelection: the selected rows of a ThumbnailSheetView, read from its
// QItemSelectionModel as model rows. Held by its sheet (ThumbnailSheetView::selection), which
// changes the selection itself (select, selectAll, deselectAll, selectRowIndexes).
#pragma once

#include <QList>

class ThumbnailSheetView;

class ThumbnailSelection {
 public:
  explicit ThumbnailSelection(const ThumbnailSheetView* sheet) : mSheet(sheet) {}

  QList<int> selectedRowIndexes() const;  // ascending
  int numberOfSelectedRows() const;
  int selectedRow() const;  // the one selected row, -1 when not exactly one
  bool isRowSelected(int row) const;

 private:
  const ThumbnailSheetView* mSheet;
};
