/*
 * Lets the user open, reveal or blacklist the files selected in a table, through a segmented
 * control. updateButtons decides which segments are enabled, and hogsAction sends a click to the
 * shared context actions or to addToBlackList. The last one changes another table,
 * mBlackListTable, and marks its list as changed; it does not touch the index itself.
 */
#include "settings/HogsTable.h"

#include "SettingsStrings.h"
#include "settings/BlacklistTable.h"
#include "toolkit/FilesTableContextMenu.h"
#include "toolkit/FilesTableModel.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/SegmentedControlWithMenu.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

HogsTable::HogsTable(QWidget* parent) : RemoteFilesTable(parent) {}

void HogsTable::setHogsSegmentedControl(SegmentedControlWithMenu* control) {
  mHogsSeg = control;
  connect(control, &SegmentedControlWithMenu::segmentClicked, this, &HogsTable::hogsAction);
  // Gives the segments their first state, as no change of the selection has to follow.
  updateButtons();
}

bool HogsTable::someSelectedRowExists() const {
  for (int row : selectedRowIndexes())
    if (fileExists(filesModel()->rows()[row]->mPath)) return true;
  return false;
}

void HogsTable::updateButtons() {
  FilesTable::updateButtons();
  // The base class may refresh its buttons before the control is set.
  if (!mHogsSeg) return;
  // Opening and showing work on this machine's files only.
  const bool local = options().localFilesystem && someSelectedFileExists();
  mHogsSeg->setSegmentEnabled(kSegmentOpen, local);
  mHogsSeg->setSegmentEnabled(kSegmentReveal, local);
  // Blacklisting needs only paths, so it also works for files of another machine; there the
  // selected rows are tested one by one through fileExists.
  mHogsSeg->setSegmentEnabled(kSegmentAddToBlackList,
                              options().localFilesystem ? someSelectedFileExists() : someSelectedRowExists());
}

void HogsTable::hogsAction(int segment) {
  switch (segment) {
    case kSegmentOpen:
      contextActions()->contextualOpen();
      break;
    case kSegmentReveal:
      contextActions()->contextualReveal();
      break;
    case kSegmentAddToBlackList:
      addToBlackList();
      break;
    default:
      break;
  }
}

void HogsTable::addToBlackList() {
  const QVector<int> rows = selectedRowIndexes();
  // Without a target table the question would have no effect, so it is not asked.
  if (rows.isEmpty() || !mBlackListTable) return;
  const QString question = TextFormat::fill(HogsTableTr::tr("Do you want to add %@ files to the blacklist?"),
                                            {IntegerFormatter::stringForIntegerValue(rows.size())});
  // An answer of 1 is the Add button; any other leaves the blacklist as it was.
  if (ModernRunAlertPanel(question, HogsTableTr::tr("They will be removed from the index the next time it is updated."),
                          HogsTableTr::tr("Add"), LocalizableTr::tr("Cancel")) != 1)
    return;
  // setItems gets the complete list, so the present entries are fetched first and the selected
  // rows are added behind them.
  QVector<FilesTableItemPtr> items = mBlackListTable->getItems();
  for (int row : rows) items.append(filesModel()->rows()[row]);
  mBlackListTable->setItems(items);
  mBlackListTable->setFileListChanged(true);
}
