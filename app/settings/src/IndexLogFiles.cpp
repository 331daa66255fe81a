/*
 * Lists the log files found in an index folder for the chosen kinds and opens a log with the
 * desktop's default application.
 */
#include "settings/IndexLogFiles.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
void AddIfPresent(QStringList& logs, const QString& path) {
  if (QFileInfo::exists(path)) logs << path;
}

void AddNumbered(QStringList& logs, const QString& folder, const QString& stem) {
  // Numbering starts at 1 and the search ends at the first gap: with files 1, 2 and 4 present,
  // only 1 and 2 are listed.
  for (int n = 1; n <= IndexLogFiles::kMaxNumberedLogs; ++n) {
    const QString path = QStringLiteral("%1/%2-%3.log").arg(folder, stem).arg(n);
    if (!QFileInfo::exists(path)) break;
    logs << path;
  }
}
}  // namespace

QStringList IndexLogFiles::existingLogs(const QString& indexFolder, const Selection& selection) {
  QStringList logs;
  if (selection.indexer) {
    AddIfPresent(logs, indexFolder + "/QuorvalBenchmark.log");
    AddIfPresent(logs, indexFolder + "/QuorvalIndexer.log");
  }
  if (selection.crawler) AddIfPresent(logs, indexFolder + "/QuorvalCrawlerOnly.log");
  if (selection.extractors) AddNumbered(logs, indexFolder, "QuorvalExtractor");
  if (selection.extractorFiles) AddNumbered(logs, indexFolder, "QuorvalExtractorFiles");
  return logs;
}

bool IndexLogFiles::openFile(const QString& path) {
  if (!QFileInfo::exists(path)) return false;
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  // True means that the file was there; whether an application showed it is not reported.
  return true;
}
