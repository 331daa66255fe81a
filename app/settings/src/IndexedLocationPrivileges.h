// IndexedLocationPrivileges: the indexed-locations editor's watch over folders the indexer
// cannot read. It checks the folders the editor gives it off the main thread (shortly after
// the rows changed, asking for them with checkDue) and polls the index's refused paths every
// second, and tells the user once per folder. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "searchcenter/QVTypes.h"

class FolderAccessCheck;
class QTimer;

class IndexedLocationPrivileges : public QObject {
  Q_OBJECT
public:
  explicit IndexedLocationPrivileges(QObject* parent = nullptr);

  // Starts polling the index `collection`, named `sourceName` in the alerts; `server` is
  // null for this machine's index.
  void watch(QVCollectionRef collection, const QString& sourceName, QVServerSettingsRef server);
  // Asks for the folders to check (checkDue) once the rows have settled.
  void scheduleCheck();
  // Checks that these folders open for this user; the unreadable ones are reported.
  void check(const QStringList& paths);
  void stop();

Q_SIGNALS:
  void checkDue();

private:
  void handlePrivilegeErrors();
  void reportUnreadableFolders(const QStringList& paths);
  void reportPaths(const QStringList& paths, const QString& detailsIntro);

  QVCollectionRef mCollection = nullptr;
  QVServerSettingsRef mServer = nullptr;
  QString mSourceName;
  QTimer* mPollTimer;
  QTimer* mCheckTimer;
  FolderAccessCheck* mAccessCheck;
  bool mAlertVisible = false;
  QStringList mAlreadyNotified;
};
