/*
 * Adds and removes the optional columns of a files table and gives them their widths and resizing
 * masks. A setter changes the model first and then sets up the table by column index, since a
 * width or mask can be given only to a column that is already there. Inserting or removing a
 * column shifts the indices after it, so a change ends in updateModes(), which works out the
 * header's resize modes afresh.
 */
#include "toolkit/FilesTableColumns.h"

#include <QHeaderView>

#include "toolkit/FilesTable.h"
#include "toolkit/FilesTableModel.h"
#include "toolkit/RelevanceCell.h"

namespace {
constexpr int kCheckboxWidth = 22;
constexpr int kSmallColumnWidth = 20;
}  // namespace

FilesTableColumns::FilesTableColumns(FilesTable* table, FilesTableModel* model) : mTable(table), mModel(model) {}

// The file column stretches over the space that is left, a column whose mask has the
// ColumnUserResizing bit can be dragged, and the rest stay fixed.
void FilesTableColumns::updateModes() {
  QHeaderView* header = mTable->horizontalHeader();
  const int file = mModel->columnWithIdentifier(QStringLiteral("file"));
  for (int i = 0; i < mModel->columnCount(); ++i)
    header->setSectionResizeMode(
        i, i == file ? QHeaderView::Stretch
                     : (mTable->columnResizingMask(i) & MoreTableView::ColumnUserResizing ? QHeaderView::Interactive
                                                                                          : QHeaderView::Fixed));
}

void FilesTableColumns::setShowCheckboxes(bool show) {
  if (show != mShowCheckboxes) {
    mShowCheckboxes = show;
    if (show) {
      mModel->insertColumnWithIdentifier(0, QStringLiteral("checkbox"));
      mTable->setColumnWidth(0, kCheckboxWidth);
      mTable->setColumnResizingMask(0, MoreTableView::ColumnNoResizing);
      // The insert at 0 has pushed the former first column to 1, so the autoresizing mask is set
      // there; hiding the checkboxes sets it on 0 again.
      mTable->setColumnResizingMask(1, MoreTableView::ColumnAutoresizing);
    } else {
      mModel->removeColumnWithIdentifier(QStringLiteral("checkbox"));
      mTable->setColumnResizingMask(0, MoreTableView::ColumnAutoresizing);
    }
  }
  mTable->adjustAutoresizeColumn();
  updateModes();
}

void FilesTableColumns::setShowStatusIcons(bool show) {
  if (show == mShowStatusIcons) return;
  mShowStatusIcons = show;
  const int file = mModel->columnWithIdentifier(QStringLiteral("file"));
  if (show) {
    mModel->insertColumnWithIdentifier(int(mModel->columnIdentifiers().size()), QStringLiteral("status"));
    const int column = mModel->columnWithIdentifier(QStringLiteral("status"));
    mTable->setColumnWidth(column, kSmallColumnWidth);
    mTable->setColumnResizingMask(column, MoreTableView::ColumnNoResizing);
    // Makes room for the icons out of the file column, but leaves it at least 40 wide: 200 becomes
    // 178, and 50 becomes 40. The index found earlier still holds, because the status column was
    // added at the end.
    mTable->setColumnWidth(file, std::max(40, mTable->columnWidth(file) - 22));
  } else {
    mModel->removeColumnWithIdentifier(QStringLiteral("status"));
  }
  updateModes();
}

void FilesTableColumns::setShowRanks(bool show) {
  if (show == mShowRanks) return;
  mShowRanks = show;
  if (show) {
    mModel->insertColumnWithIdentifier(int(mModel->columnIdentifiers().size()), QStringLiteral("rank"));
    const int column = mModel->columnWithIdentifier(QStringLiteral("rank"));
    mTable->setItemDelegateForColumn(column, new RelevanceCell(mTable));
    mTable->setColumnWidth(column, kSmallColumnWidth * 3);
    mTable->setColumnResizingMask(column, MoreTableView::ColumnNoResizing);
  } else {
    const int column = mModel->columnWithIdentifier(QStringLiteral("rank"));
    // The table keeps delegates by column index, so this one is cleared while the index still
    // means the rank column. Otherwise a later column moving into its place would be drawn by it.
    if (column >= 0) mTable->setItemDelegateForColumn(column, nullptr);
    mModel->removeColumnWithIdentifier(QStringLiteral("rank"));
  }
  updateModes();
}

void FilesTableColumns::setShowSizes(bool show, const QString& title) {
  // The model itself tells whether the column is shown, so there is no flag to keep in step.
  const bool shown = mModel->columnWithIdentifier(QStringLiteral("size")) >= 0;
  if (show == shown) return;
  if (show) {
    mModel->insertColumnWithIdentifier(int(mModel->columnIdentifiers().size()), QStringLiteral("size"), title);
    const int column = mModel->columnWithIdentifier(QStringLiteral("size"));
    mTable->setColumnWidth(column, 80);
    mTable->setColumnResizingMask(column, MoreTableView::ColumnUserResizing);
  } else {
    mModel->removeColumnWithIdentifier(QStringLiteral("size"));
  }
  updateModes();
}
