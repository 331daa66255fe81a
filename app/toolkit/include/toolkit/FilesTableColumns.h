// FilesTableColumns: the optional columns of a FilesTable (check boxes first; status icons,
// ranks and sizes appended) and the resize mode of every column (the "file" column takes
// what is left). Owned by its table; main thread only.
#pragma once

#include <QString>

class FilesTable;
class FilesTableModel;

class FilesTableColumns {
public:
  FilesTableColumns(FilesTable* table, FilesTableModel* model);

  void setShowCheckboxes(bool show);
  bool showCheckboxes() const { return mShowCheckboxes; }
  void setShowStatusIcons(bool show);
  bool showStatusIcons() const { return mShowStatusIcons; }
  void setShowRanks(bool show);
  bool showRanks() const { return mShowRanks; }
  // A column of formatted sizes ("size"), appended.
  void setShowSizes(bool show, const QString& title = QString());
  // Refreshes the header's resize modes after columns came or went.
  void updateModes();

private:
  FilesTable* mTable;
  FilesTableModel* mModel;
  bool mShowCheckboxes = false, mShowStatusIcons = false, mShowRanks = false;
};
