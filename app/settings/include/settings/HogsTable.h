// HogsTable: the table of an index's troublesome files (the documents that cost the indexer
// most, each with its rank). Its segmented control opens or shows in their folder the
// selected local files and adds the selected rows to the blacklist table, after asking.
// Main thread only.
#pragma once

#include <QPointer>

#include "settings/RemoteFilesTable.h"

class BlacklistTable;
class SegmentedControlWithMenu;

class HogsTable : public RemoteFilesTable {
  Q_OBJECT
public:
  explicit HogsTable(QWidget* parent = nullptr);

  // The control under the table (open, show in folder, add to the blacklist): its segment
  // indexes are kSegmentOpen, kSegmentReveal and kSegmentAddToBlackList in that order.
  void setHogsSegmentedControl(SegmentedControlWithMenu* control);
  // The blacklist that "Add to Blacklist" extends (not owned).
  void setBlackListTable(BlacklistTable* table) { mBlackListTable = table; }
  void updateButtons() override;

  void hogsAction(int segment);
  // Asks, then appends the selected rows to the blacklist table and marks it changed.
  void addToBlackList();

  enum Segment : int { kSegmentOpen = 0, kSegmentReveal = 1, kSegmentAddToBlackList = 2 };

private:
  bool someSelectedRowExists() const;

  QPointer<SegmentedControlWithMenu> mHogsSeg;
  QPointer<BlacklistTable> mBlackListTable;
};
