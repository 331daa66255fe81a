/*
 * Works out from the selected rows the flags and the file list that menus and preview use. Whether
 * a single file exists is looked up on a worker thread, and flagsChanged is then emitted a second
 * time if it does; the other flags are set at once.
 */
#include "search/ResultSelection.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "search/MatchFiles.h"

ResultSelection::ResultSelection(QObject* parent) : QObject(parent) {}

void ResultSelection::selectionChanged(QVSearchRef search, const QList<int>& rows, bool localIndexer) {
  ++mGeneration;
  const int count = int(rows.size());
  mSomeFileSelected = count > 0;
  mSingleFileSelected = count == 1;
  mSingleFileSelectedAndExists = false;
  mSomeFileSelectedAndAllAreAccessible = localIndexer && count > 0;
  QString singlePath;
  if (localIndexer) {
    // Starts as accessible and ends at the first unreachable file; rows past kMaxExaminedRows are
    // not looked at.
    for (int i = 0; i < count && i < kMaxExaminedRows; ++i) {
      const std::optional<MatchFile> file = MatchFiles::fileOfRow(search, rows[i]);
      if (!file) continue;
      if (!file->reachable) {
        mSomeFileSelectedAndAllAreAccessible = false;
        break;
      }
      if (count == 1) singlePath = file->path;
    }
  }
  mQuickLookItems.clear();
  for (int row : rows)
    if (const std::optional<MatchFile> file = MatchFiles::fileOfRow(search, row)) mQuickLookItems << file->path;
  if (!singlePath.isEmpty()) checkExists(singlePath);
  emit flagsChanged();
}

void ResultSelection::checkExists(const QString& path) {
  const quint64 generation = mGeneration;
  auto* watcher = new QFutureWatcher<bool>(this);
  connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, generation] {
    const bool exists = watcher->result();
    watcher->deleteLater();
    // A newer selection has raised mGeneration meanwhile, so an answer for the old one is dropped.
    if (generation != mGeneration || !exists) return;
    mSingleFileSelectedAndExists = true;
    emit flagsChanged();
  });
  watcher->setFuture(QtConcurrent::run([path] { return QFileInfo::exists(path); }));
}
