// The shell with the real local indexer over a folder of the test's own: launched on any free
// port, the folder added as the index's one location (indexing starts at once).
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <initializer_list>
#include <utility>

#include "searchcenter/QVSearchCenterEngine.h"
#include "searchcenter/StarterSettingsFile.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellPaths.h"
#include "toolkit/UserDefaults.h"

namespace searchtest {

// Spins the event loop until `done` holds or `ms` pass; answers `done`.
template <typename F>
bool WaitFor(F done, int ms) {
  for (int waited = 0; !done() && waited < ms; waited += 50) QTest::qWait(50);
  return done();
}

// Makes `folder` and writes each (name, text) file into it, a name with a slash into that
// subfolder ("Projects/gamma.txt"); false when one cannot be written.
inline bool WriteTextFiles(const QString& folder,
                           std::initializer_list<std::pair<const char*, const char*>> files) {
  if (!QDir().mkpath(folder)) return false;
  for (const auto& [name, text] : files) {
    QFile f(folder + "/" + name);
    if (!QDir().mkpath(QFileInfo(f).path()) || !f.open(QIODevice::WriteOnly) || f.write(text) < 0) return false;
  }
  return true;
}

// Launches the local indexer without adding a location; returns its collection (settings
// read), or null when the launch failed. `queryPort`: the port the indexer serves on (0: any
// free one).
inline QVCollectionRef LaunchLocalIndexer(SearchCenterController& shell, uint16_t queryPort = 0) {
  ShellPaths::setHelperProgramFolder(QUORVAL_BIN_DIR);
  StarterSettingsFile starter;
  starter.Load(StarterSettingsFile::DefaultPath());
  starter.firstQueryPort = starter.lastQueryPort = queryPort;  // 0, any free port: tests run side by side
  starter.Save(StarterSettingsFile::DefaultPath());
  UserDefaults::standardUserDefaults().removeObjectForKey("LaunchLocalIndexer");
  // These tests add their own folders: no welcome window on the fresh index.
  UserDefaults::standardUserDefaults().setBool("FirstTimeAssistantRun", true);
  int outcome = -1;
  QObject::connect(&shell, &SearchCenterController::localIndexerLaunched, &shell,
                   [&outcome](int error, int) { outcome = error; });
  shell.applicationWillFinishLaunching();
  if (!WaitFor([&] { return outcome == 0; }, 60000)) return nullptr;
  QVCollectionRef collection = nullptr;
  if (!WaitFor([&] { return (collection = QVGetUniqueCollection(sSearchCenterRef)) != nullptr; }, 20000))
    return nullptr;
  if (!QVGetCollectionSettingsWithTimeout(collection, 20)) return nullptr;
  return collection;
}

// Adds the folder as a location of the index (indexing starts at once).
inline void AddIndexedLocation(QVCollectionRef collection, const QString& folder) {
  const int32_t count = QVCollectionSettingsAddIndexedLocation(collection);
  QVCollectionSettingsIndexedLocationSetInfo(collection, count - 1, true, folder.toUtf8().constData(), -1, 2, false);
  QVSetCollectionSettings(collection);
}

// Returns the local index's collection, or null when the launch failed.
inline QVCollectionRef LaunchIndexingFolder(SearchCenterController& shell, const QString& folder) {
  QVCollectionRef collection = LaunchLocalIndexer(shell);
  if (collection) AddIndexedLocation(collection, folder);
  return collection;
}

// Whether the index is idle with at least `documents` documents.
inline bool IndexedAtLeast(QVCollectionRef collection, int documents) {
  QVIndexingProgress progress;
  QVGetIndexingProgress(collection, &progress);
  return progress.state == 100 && progress.documentCount >= documents;
}

}  // namespace searchtest
