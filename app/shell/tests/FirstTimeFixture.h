// What the first-run tests share: the shell launched with the real local indexer under the
// test's HOME, a real search through the engine, and a watcher that plays the user in front
// of the assistant's windows (they run modally, so it acts from inside their event loops).
#pragma once

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "NamedSources.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearch.h"
#include "searchcenter/QVSearchCenter.h"
#include "searchcenter/StarterSettingsFile.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellPaths.h"
#include "toolkit/FilesTable.h"
#include "toolkit/UserDefaults.h"

namespace firsttime {

inline QWidget* VisibleWindow(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

inline QPushButton* Button(QWidget* window, const QString& text) {
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Writes (name, text) files into `folder`, made if needed.
inline bool WriteFiles(const QString& folder, const QList<QPair<QString, QByteArray>>& files) {
  if (!QDir().mkpath(folder)) return false;
  for (const auto& [name, text] : files) {
    QFile f(folder + "/" + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return false;
  }
  return true;
}

// Every 50 ms: what the welcome and progress windows show, and the user's answer to each
// (called once per window shown).
struct AssistantWatcher {
  struct Row {
    QString path;
    bool ticked;
    bool operator==(const Row&) const = default;
  };
  std::function<void(QWidget* welcome)> onWelcome;
  std::function<void(QWidget* progress)> onProgress;
  int welcomesShown = 0, progressShown = 0;
  QString welcomeTitle;
  QList<Row> rows;
  QString tableName;
  QStringList checkBoxNames;  // what a screen reader says of each row's check box
  QStringList progressTexts;  // every distinct title and caption, in order
  QTimer timer;

  AssistantWatcher() {
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
    timer.start();
  }

  void look() {
    QWidget* welcome = VisibleWindow("Welcome to Quorval Search");
    if (welcome && welcome->property("seen").isNull()) {
      welcome->setProperty("seen", true);
      ++welcomesShown;
      welcomeTitle = welcome->windowTitle();
      rows.clear();
      if (auto* table = welcome->findChild<FilesTable*>()) {
        tableName = table->accessibleName();
        for (const FilesTableItemPtr& item : table->getItems())
          rows << Row{item->mPath, item->mSelected};
        checkBoxNames.clear();
        QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(table);
        for (int row = 0; cells && cells->tableInterface() && row < int(rows.size()); ++row)
          if (QAccessibleInterface* cell = cells->tableInterface()->cellAt(row, 0))
            checkBoxNames << cell->text(QAccessible::Name);
      }
      if (onWelcome) onWelcome(welcome);
    }
    QWidget* progress = VisibleWindow("Indexing");
    if (!progress) return;
    for (const char* name : {"progressTitle", "progressCaption"}) {
      auto* label = progress->findChild<QLabel*>(name);
      if (label && !label->text().isEmpty() && !progressTexts.contains(label->text()))
        progressTexts << label->text();
    }
    if (progress->property("seen").isNull()) {
      progress->setProperty("seen", true);
      ++progressShown;
      if (onProgress) onProgress(progress);
    }
  }
};

// Launches the shell (HOME's settings as they are); false when the local indexer did not
// start. The assistant runs by itself once the index is ready.
inline bool Launch(SearchCenterController& shell) {
  ShellPaths::setHelperProgramFolder(QUORVAL_BIN_DIR);
  StarterSettingsFile starter;
  starter.Load(StarterSettingsFile::DefaultPath());
  starter.firstQueryPort = starter.lastQueryPort = 0;  // any free port: tests run side by side
  starter.Save(StarterSettingsFile::DefaultPath());
  UserDefaults::standardUserDefaults().removeObjectForKey("LaunchLocalIndexer");
  int outcome = -1;
  QObject::connect(&shell, &SearchCenterController::localIndexerLaunched, &shell,
                   [&outcome](int error, int) { outcome = error; });
  shell.applicationWillFinishLaunching();
  for (int waited = 0; outcome != 0 && waited < 60000; waited += 50) QTest::qWait(50);
  return outcome == 0;
}

// The enabled locations of the local index, read afresh.
inline QStringList EnabledLocations() {
  QVCollectionRef collection = QVGetUniqueCollection(sSearchCenterRef);
  if (!collection || !QVGetCollectionSettingsWithTimeout(collection, 20))
    return {"(settings not read)"};
  QStringList paths;
  for (int32_t i = 0; i < QVCollectionSettingsCountIndexedLocations(collection); ++i) {
    bool enabled = false;
    const char* path = nullptr;
    QVCollectionSettingsIndexedLocationGetInfo(collection, i, &enabled, nullptr, nullptr, nullptr,
                                               nullptr, &path, nullptr, nullptr, nullptr, nullptr);
    if (enabled && path) paths << QString::fromUtf8(path);
  }
  return paths;
}

// The definition ids of the locations (enabled or not) whose folder is `folder` ("~" read as
// the home folder); an empty id for a custom location.
inline QStringList LocationsNamedBy(const QString& folder) {
  QVCollectionRef collection = QVGetUniqueCollection(sSearchCenterRef);
  if (!collection || !QVGetCollectionSettingsWithTimeout(collection, 20))
    return {"(settings not read)"};
  QStringList ids;
  for (int32_t i = 0; i < QVCollectionSettingsCountIndexedLocations(collection); ++i) {
    const char* definitionID = nullptr;
    const char* path = nullptr;
    QVCollectionSettingsIndexedLocationGetInfo(collection, i, nullptr, &definitionID, nullptr, nullptr,
                                               nullptr, &path, nullptr, nullptr, nullptr, nullptr);
    QString location = QString::fromUtf8(path ? path : "");
    if (location.startsWith("~")) location.replace(0, 1, QDir::homePath());
    if (QDir::cleanPath(location) == QDir::cleanPath(folder))
      ids << QString::fromUtf8(definitionID ? definitionID : "");
  }
  return ids;
}

// A search of the local index for `word` through the engine: the paths found, sorted; null
// while the search has not finished (or no local index is known).
struct LocalSearch {
  QVSearchRef search = nullptr;
  QVSourceRef localIndex = nullptr;

  explicit LocalSearch(const char* word) {
    {
      shelltest::NamedSources sources;
      for (int i = 0; i < 100 && !(localIndex = sources.latest(kQVLocalIndexName)); ++i) QTest::qWait(50);
    }
    if (!localIndex) return;
    search = QVNewSearch(sSearchCenterRef, 0, true, 0, nullptr, nullptr);
    QVSearchAddSource(search, localIndex);
    QVSetSimpleSearchString(search, word, 255);
    QVPerformSearch(search, false, 100, 10);
  }
  ~LocalSearch() {
    if (search) QVReleaseSearch(search);
  }
  std::optional<QStringList> paths() {
    if (!search) return std::nullopt;
    int32_t listed = 0, further = 0, outside = 0, status = 0;
    uint8_t upTo = 0, ranked = 0, excerpts = 0, attributes = 0, finished = 0;
    const char* statusIndex = nullptr;
    QVCountMatches(search, &listed, &further, &upTo, &outside, &ranked, &excerpts, &attributes,
                   &finished, &status, &statusIndex);
    if (!finished) return std::nullopt;
    QStringList found;
    for (int32_t row = 0; row < listed; ++row) {
      const char* path = nullptr;
      if (QVGetMatchInfos(search, row, 1, nullptr, &path, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) &&
          path)
        found << QString::fromUtf8(path);
    }
    found.sort();
    return found;
  }
};

// Searches until the search finishes; its paths (empty when it never finished).
inline QStringList Find(const char* word) {
  LocalSearch search(word);
  std::optional<QStringList> found;
  for (int waited = 0; !(found = search.paths()) && waited < 20000; waited += 50) QTest::qWait(50);
  return found.value_or(QStringList{"(search did not finish)"});
}

}  // namespace firsttime
