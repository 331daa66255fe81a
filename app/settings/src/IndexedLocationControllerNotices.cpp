// The indexed-locations editor's notices: files newly added to the blacklist, and the
// folders to check for access.
#include "IndexedLocationPrivileges.h"
#include "SettingsStrings.h"
#include "searchcenter/QVCollections.h"
#include "settings/IndexedLocationController.h"
#include "settings/RemoteFilesTable.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"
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
  mPrivileges->check(paths);
}
