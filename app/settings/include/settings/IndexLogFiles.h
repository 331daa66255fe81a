// IndexLogFiles: the logs of the local index, as the Index pane opens them with the desktop's
// default application: the indexer's (benchmark and indexer logs), the crawler's and the
// numbered logs of the extractor helpers. Files that do not exist are skipped.
#pragma once

#include <QString>
#include <QStringList>

namespace IndexLogFiles {
// Which logs to open.
struct Selection {
  bool indexer = false;         // "QuorvalBenchmark.log", "QuorvalIndexer.log"
  bool crawler = false;         // "QuorvalCrawlerOnly.log"
  bool extractors = false;      // "QuorvalExtractor-1.log", 2, … up to the first missing
  bool extractorFiles = false;  // "QuorvalExtractorFiles-1.log", 2, … the same way
};
constexpr int kMaxNumberedLogs = 127;

// The existing log files of `indexFolder` for that selection, in opening order.
QStringList existingLogs(const QString& indexFolder, const Selection& selection);
// Opens the file with its default application; false (and nothing opened) when it is missing.
bool openFile(const QString& path);
}  // namespace IndexLogFiles
