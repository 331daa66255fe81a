/*
 * Finds the file behind a match, with its collection, server settings and reachability, and
 * gathers the paths of those rows whose files can be reached.
 */
#include "search/MatchFiles.h"

#include "searchcenter/QVSearch.h"
#include "searchcenter/QVSearchCenter.h"

std::optional<MatchFile> MatchFiles::fileOfRow(QVSearchRef search, int row) {
  if (!search || row < 0) return std::nullopt;
  const char* path = nullptr;
  QVSourceRef source = nullptr;
  if (!QVGetMatchInfos(search, row, 1, nullptr, &path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &source,
                       nullptr, nullptr, nullptr, nullptr, nullptr) ||
      !path)
    return std::nullopt;
  MatchFile file;
  file.path = QString::fromUtf8(path);
  if (source) {
    QVSourceInfos infos;
    QVGetSourceInfos(source, &infos);
    // Only the value 1 counts as reachable.
    file.reachable = infos.filesReachable == 1;
    file.collection = infos.collection;
    // The settings come from the server's own source, so a second lookup is needed.
    if (infos.fileServer) {
      QVSourceInfos server;
      QVGetSourceInfos(infos.fileServer, &server);
      file.server = server.serverSettings;
    }
  }
  return file;
}

// Keeps the order of the rows; rows without a file or out of reach are left out, so the list may
// be shorter than the rows given.
QStringList MatchFiles::reachablePaths(QVSearchRef search, const QList<int>& rows) {
  QStringList paths;
  for (int row : rows) {
    const std::optional<MatchFile> file = fileOfRow(search, row);
    if (file && file->reachable) paths << file->path;
  }
  return paths;
}
