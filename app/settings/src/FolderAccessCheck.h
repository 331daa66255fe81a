// FolderAccessCheck: finds, among the enabled locations of an index, the folders that exist
// but cannot be opened for lack of permission (EACCES, EPERM), so that the editor can say
// the indexer cannot read them. This machine's folders are tested on a worker thread (a
// folder on a stalled mount must not hold up the window); a server's folders through the
// engine with its ten-second time-out. Results come back on the main thread as `checked`.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>

#include "searchcenter/QVTypes.h"

class FolderAccessCheck : public QObject {
  Q_OBJECT
public:
  explicit FolderAccessCheck(QObject* parent = nullptr);
  ~FolderAccessCheck() override;

  // Tests the paths (server null: this machine's paths); a check still running is left to
  // finish and its answer is dropped.
  void check(const QStringList& paths, QVServerSettingsRef server);
  // Whether this machine's path exists but refuses to be opened as a folder.
  static bool localPathRefusesAccess(const QString& path);

Q_SIGNALS:
  // The paths that refuse access, in the order they were given.
  void checked(const QStringList& refused);

private:
  QFutureWatcher<QStringList>* mWatcher = nullptr;
};
