// Helpers of the editor's tests over the real local indexer: the local sources (from a
// source registration of the test's own), a search through the engine, and loading an
// editor until its settings have arrived.
#pragma once

#include <QStringList>
#include <QTest>

#include "LocalSources.h"
#include "PreferencesTestSupport.h"
#include "searchcenter/QVSearch.h"
#include "searchcenter/QVSearchCenter.h"
#include "settings/IndexedLocationController.h"
#include "settings/RemoteFilesTable.h"

namespace locationstest {

using searchtest::WaitFor;
using preftest::AlertRecorder;
using settingstest::LocalSources;

// The paths of the documents holding `word`, from a real search of the index; a null list
// when the search does not end.
inline QStringList SearchPaths(QVSourceRef index, const char* word) {
  QVSearchRef search = QVNewSearch(sSearchCenterRef, 0, true, 0, nullptr, nullptr);
  QVSearchAddSource(search, index);
  QVSetSimpleSearchString(search, word, 0xFFFF);
  QVPerformSearch(search, false, 100, 10);
  int32_t listed = 0;
  uint8_t finished = 0;
  const bool ended = WaitFor(
      [&] {
        QVCountMatches(search, &listed, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &finished, nullptr,
                       nullptr);
        return finished == 1;
      },
      20000);
  QStringList paths;
  if (!ended) {
    QVReleaseSearch(search);
    return QStringList();
  }
  for (int32_t row = 0; row < listed; ++row) {
    const char* path = nullptr;
    if (QVGetMatchInfos(search, row, 1, nullptr, &path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr) &&
        path)
      paths << QString::fromUtf8(path);
  }
  QVReleaseSearch(search);
  paths.sort();
  return paths;
}

// Whether the search of `word` gives exactly `expected` (waits for the index to follow).
inline bool SearchComesToGive(QVSourceRef index, const char* word, const QStringList& expected) {
  return WaitFor([&] { return SearchPaths(index, word) == expected; }, 120000);
}

// Loads the collection into the editor and waits for its settings.
inline bool Load(IndexedLocationController& editor, QVCollectionRef collection) {
  editor.loadCollection(collection, nullptr);
  return WaitFor([&] { return editor.loaded(); }, 20000);
}

// Commits the engine's copy, waits for the indexer's answer, then reads the settings back.
inline bool Commit(QVCollectionRef collection) {
  struct Answer : CommandResultListener {
    bool arrived = false;
    void listenCollection(QVCollectionRef, uint32_t, bool) override { arrived = true; }
  } answer;
  SearchCenterController* shell = SearchCenterController::sharedInstance();
  shell->setCollectionListener(&answer, collection, QVSetCollectionSettings(collection));
  const bool arrived = WaitFor([&] { return answer.arrived; }, 20000);
  shell->removeCollectionListener(&answer);
  return arrived && QVGetCollectionSettingsWithTimeout(collection, 20);
}

// Applies the editor and commits.
inline bool ApplyAndCommit(IndexedLocationController& editor, QVCollectionRef collection) {
  editor.applyChangesForCollection(collection);
  return Commit(collection);
}

// Appends an enabled folder to the engine's locations and commits.
inline bool AddLocationAndCommit(QVCollectionRef collection, const QString& folder) {
  const int32_t count = QVCollectionSettingsAddIndexedLocation(collection);
  QVCollectionSettingsIndexedLocationSetInfo(collection, count - 1, true, folder.toUtf8().constData(), -1, 2, false);
  return Commit(collection);
}

// The labels of the locations table ("(folder)" for a row without one: its path).
inline QStringList Rows(const IndexedLocationController& editor) {
  QStringList rows;
  for (const FilesTableItemPtr& item : editor.widgets().mLocationsTable->getItems())
    rows << (item->mIsSeparator ? item->mLabel : item->mPath);
  return rows;
}

// The engine's locations: "<path> <enabled>" per position.
inline QStringList EngineLocations(QVCollectionRef collection) {
  QStringList locations;
  const int32_t count = QVCollectionSettingsCountIndexedLocations(collection);
  for (int32_t i = 0; i < count; ++i) {
    bool enabled = false;
    const char* path = nullptr;
    QVCollectionSettingsIndexedLocationGetInfo(collection, i, &enabled, nullptr, nullptr, nullptr, nullptr, &path,
                                               nullptr, nullptr, nullptr, nullptr);
    locations << QString("%1 %2").arg(QString::fromUtf8(path ? path : "")).arg(enabled ? "on" : "off");
  }
  return locations;
}

}  // namespace locationstest
