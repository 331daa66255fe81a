// The indexed-locations editor's watch over folders the indexer cannot read, and its
// blacklist-change notice.
#include <QTimer>

#include "FolderAccessCheck.h"
#include "SettingsStrings.h"
#include "searchcenter/QVCollections.h"
#include "settings/IndexedLocationController.h"
#include "settings/RemoteFilesTable.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

void IndexedLocationController::checkBlacklistChangeCount() {
  if (!mAllowApplyChanges || !mCollection || mIgnoredFilesNewChangeCount == mIgnoredFilesOldChangeCount) return;
  mIgnoredFilesOldChangeCount = mIgnoredFilesNewChangeCount;
  QVCollectionSettingsSetIgnoredFilesOldChangeCount(mCollection, mIgnoredFilesOldChangeCount);
  const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
      CollectionSettingsTr::tr("Some files have been recently added to the blacklist"),
      CollectionSettingsTr::tr("Files that caused problems to the indexer are automatically added to the blacklist."),
      LocalizableTr::tr("OK"), CollectionSettingsTr::tr("View blacklist…"), QString(), QString(), Alert::FirstButton);
  if (answer == Alert::SecondButton) blackListOpen();
}

void IndexedLocationController::scheduleCheckPrivilegePaths() { mCheckPrivilegeTimer->start(); }

void IndexedLocationController::checkPrivilegePaths() {
  QStringList paths;
  for (const FilesTableItemPtr& item : mUi.mLocationsTable->getItems()) {
    const auto& row = static_cast<const IndexedLocation&>(*item);
    if (row.mIsSeparator) continue;
    if (row.isCustomFolder()) {
      paths << localPath(row.mPath);
      continue;
    }
    if (!row.mSelected) continue;
    for (int32_t k : row.mLocationIndexes) {
      const char* path = nullptr;
      if (QVCollectionSettingsIndexedLocationGetInfo(mCollection, k, nullptr, nullptr, nullptr, nullptr, nullptr, &path,
                                                     nullptr, nullptr, nullptr, nullptr))
        paths << localPath(QString::fromUtf8(path ? path : ""));
    }
  }
  // The macOS privacy-database steps (the Library and Mail folders, Full Disk Access) have
  // no counterpart here: a folder either opens for this user or it does not.
  mAccessCheck->check(paths, mSourceServer);
}

void IndexedLocationController::reportUnreadableFolders(const QStringList& refused) {
  reportPaths(refused, SettingTr::tr("The indexer cannot read the following folders of the index “%@”:\n\n"));
}

void IndexedLocationController::handlePrivilegeErrors() {
  if (!mCollection || mUnreadableAlertVisible) return;
  QVIndexingProgress progress;
  QVGetIndexingProgress(mCollection, &progress);
  if (!progress.strings || progress.strings->empty()) return;
  QStringList refused;
  for (const std::string& path : *progress.strings) refused << QString::fromStdString(path);
  QVResetPathsHavingPrivilegeError(mCollection);
  reportPaths(refused, SettingTr::tr("The indexer was refused access to the following folders of the index “%@”:\n\n"));
}

void IndexedLocationController::reportPaths(const QStringList& paths, const QString& detailsIntro) {
  QStringList report;
  for (const QString& path : paths) {
    if (mListOfPathsRequiringPrivilegeAlreadyNotified.contains(path)) continue;
    mListOfPathsRequiringPrivilegeAlreadyNotified << path;
    if (!report.contains(path)) report << path;
  }
  if (report.isEmpty() || mUnreadableAlertVisible) return;
  mUnreadableAlertVisible = true;
  QString details = TextFormat::fill(detailsIntro, {mSourceName});
  for (const QString& path : report) details += path + "\n";
  details += SettingTr::tr("\nTheir files cannot be indexed until your user account may open them.");
  // No relaunch and no system privacy settings: file permissions are the whole story here.
  // The paths go in as an argument: a "%" in a folder name is no placeholder.
  ModernRunAlertPanel(SettingTr::tr("Quorval cannot read some of your folders"), QStringLiteral("%@"),
                      LocalizableTr::tr("OK"), QString(), QString(), {details});
  mUnreadableAlertVisible = false;
}
