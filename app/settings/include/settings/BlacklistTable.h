// BlacklistTable: the table of an index's blacklist (files the indexer never indexes again):
// rows with the automatic mark were added by the indexer, the others by the user. Its
// segmented control adds, removes and reports: the report writes the selected paths, one per
// line, to a new private file in the temporary-items folder and opens it with the desktop's
// default application. Main thread only.
#pragma once

#include <QPointer>

#include "settings/RemoteFilesTable.h"

class SegmentedControlWithMenu;

class BlacklistTable : public RemoteFilesTable {
  Q_OBJECT
public:
  enum Segment : int { kSegmentAdd = 0, kSegmentRemove = 1, kSegmentReport = 2 };

  explicit BlacklistTable(QWidget* parent = nullptr);

  // The status mark of a file the indexer put on the list by itself (never a null icon: a
  // row without a mark is the user's).
  static QIcon automaticMark();

  // The control under the table (add, remove, report); the table drives it.
  void setSegmentedControl(SegmentedControlWithMenu* control);
  void updateButtons() override;
  // Writes the selected rows' paths and opens the report.
  void report();
  // Writes the paths, each followed by a line end, to a new file (mode 0600) in the private
  // temporary-items folder; answers its path, or a null QString when it could not be made.
  static QString writeReport(const QStringList& paths);

private:
  QPointer<SegmentedControlWithMenu> mSegments;
};
