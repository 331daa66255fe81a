#include "IndexedLocationPrivileges.h"

#include <QTimer>

#include "FolderAccessCheck.h"
#include "SettingsStrings.h"
#include "searchcenter/QVCollections.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

IndexedLocationPrivileges::IndexedLocationPrivileges(QObject* parent)
    : QObject(parent), mPollTimer(new QTimer(this)), mCheckTimer(new QTimer(this)), mAccessCheck(new FolderAccessCheck(this)) {
  mPollTimer->setInterval(1000);
  connect(mPollTimer, &QTimer::timeout, this, &IndexedLocationPrivileges::handlePrivilegeErrors);
  mCheckTimer->setSingleShot(true);
  mCheckTimer->setInterval(100);
  connect(mCheckTimer, &QTimer::timeout, this, &IndexedLocationPrivileges::checkDue);
  connect(mAccessCheck, &FolderAccessCheck::checked, this, &IndexedLocationPrivileges::reportUnreadableFolders);
}

void IndexedLocationPrivileges::watch(QVCollectionRef collection, const QString& sourceName,
                                      QVServerSettingsRef server) {
  mCollection = collection;
  mSourceName = sourceName;
  mServer = server;
  mPollTimer->start();
}

void IndexedLocationPrivileges::scheduleCheck() { mCheckTimer->start(); }

void IndexedLocationPrivileges::check(const QStringList& paths) { mAccessCheck->check(paths, mServer); }

void IndexedLocationPrivileges::stop() {
  mPollTimer->stop();
  mCheckTimer->stop();
}

void IndexedLocationPrivileges::reportUnreadableFolders(const QStringList& refused) {
  reportPaths(refused, SettingTr::tr("The indexer cannot read the following folders of the index “%@”:\n\n"));
}

void IndexedLocationPrivileges::handlePrivilegeErrors() {
  if (!mCollection || mAlertVisible) return;
  QVIndexingProgress progress;
  QVGetIndexingProgress(mCollection, &progress);
  if (!progress.strings || progress.strings->empty()) return;
  QStringList refused;
  for (const std::string& path : *progress.strings) refused << QString::fromStdString(path);
  QVResetPathsHavingPrivilegeError(mCollection);
  reportPaths(refused, SettingTr::tr("The indexer was refused access to the following folders of the index “%@”:\n\n"));
}

void IndexedLocationPrivileges::reportPaths(const QStringList& paths, const QString& detailsIntro) {
  QStringList report;
  for (const QString& path : paths) {
    if (mAlreadyNotified.contains(path)) continue;
    mAlreadyNotified << path;
    if (!report.contains(path)) report << path;
  }
  if (report.isEmpty() || mAlertVisible) return;
  mAlertVisible = true;
  QString details = TextFormat::fill(detailsIntro, {mSourceName});
  for (const QString& path : report) details += path + "\n";
  details += SettingTr::tr("\nTheir files cannot be indexed until your user account may open them.");
  // No relaunch and no system privacy settings: file permissions are the whole story here.
  // The paths go in as an argument: a "%" in a folder name is no placeholder.
  ModernRunAlertPanel(SettingTr::tr("Quorval cannot read some of your folders"), QStringLiteral("%@"),
                      LocalizableTr::tr("OK"), QString(), QString(), {details});
  mAlertVisible = false;
}
