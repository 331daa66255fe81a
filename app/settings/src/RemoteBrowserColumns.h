// RemoteBrowserColumns: the folders a server file browser lists, one column per folder along
// the selection (column 0 is the server's top level, the empty path). A column is fetched
// from the engine only when its folder changed; each fetch has a serial number of its own so
// that the views know when to reload. Paths are the server's bytes (UTF-8), compared byte
// for byte. Main thread only (a listing waits for the engine).
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "searchcenter/QVTypes.h"

// One listed entry of a server folder.
struct BrowserItem {
  std::string path;  // the entry's full server path
  bool isFolder = false;
  bool isFile = false;
  bool isAlias = false;
  bool isDiskImage = false;
  bool isVisible = true;
  QString name;  // as shown
};

// One listed folder.
struct BrowserColumn {
  std::string path;  // the folder's server path; empty for the top level
  std::vector<BrowserItem> items;
  uint64_t serial = 0;  // which fetch made it
};

class RemoteBrowserColumns : public QObject {
  Q_OBJECT
public:
  // `server` must outlive the object.
  RemoteBrowserColumns(QVServerSettingsRef server, bool showInvisible, QObject* parent = nullptr);

  int count() const { return int(mColumns.size()); }
  bool isEmpty() const { return mColumns.empty(); }
  const BrowserColumn& column(int c) const { return mColumns[size_t(c)]; }
  const BrowserColumn& last() const { return mColumns.back(); }
  // The item at (column, row); null for numbers out of range.
  const BrowserItem* itemAt(int column, int row) const;

  // Walks the columns along the selection (selectedRows[c]: the row selected in column c,
  // -1 for none): column c+1 lists the folder selected in column c; the walk ends at a
  // column without a selected folder, and the entries past it are dropped. A column whose
  // folder is unchanged is kept as it is. Answers whether any column changed.
  bool update(const std::vector<int>& selectedRows);
  // Drops the last column, so that the next update lists its folder again.
  void dropLast();

  // The engine's listing of `folder`, filtered (folders, files and aliases; invisible ones
  // only when shown) and sorted by name as the desktop sorts (numbers by value, case
  // ignored). A folder that cannot be listed gives no items.
  std::vector<BrowserItem> listFolder(const std::string& folder);
  static void sortByName(std::vector<BrowserItem>& items);

  // The row, searched from the last up, whose path begins `path` and ends at one of its
  // component boundaries; -1 when none. The separator is "/" for an empty path or one
  // that starts with "/", else "\" (servers that write paths with backslashes).
  static int rowLeadingToPath(const BrowserColumn& column, const std::string& path);
  static char separatorOf(const std::string& path);

Q_SIGNALS:
  // A folder is being listed (the engine is waited for until listingFinished).
  void listingStarted();
  void listingFinished();

private:
  QVServerSettingsRef mServer;
  bool mShowInvisible;
  std::vector<BrowserColumn> mColumns;
  uint64_t mNextSerial = 1;
};
