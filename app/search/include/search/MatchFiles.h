// MatchFiles: the files behind result rows, as the commands on found files need them: a
// row's path (as the index stores it), whether this machine can reach it (its source's
// files-reachable flag), its index and the server of its files. Rows whose infos the engine
// does not have are left out. Stateless; main thread only (engine calls).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "searchcenter/QVTypes.h"

struct MatchFile {
  QString path;
  bool reachable = false;  // the source's files are files of this machine
  QVCollectionRef collection = nullptr;  // the index that holds the document
  QVServerSettingsRef server = nullptr;  // the server that handles its files (null: this machine)
};

class MatchFiles {
public:
  // The file of one row; nullopt when the engine has no infos for it.
  static std::optional<MatchFile> fileOfRow(QVSearchRef search, int row);
  // The reachable files of `rows`, in the rows' order.
  static QStringList reachablePaths(QVSearchRef search, const QList<int>& rows);
};
