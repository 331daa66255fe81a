// RemoteFileExistsCache: whether paths exist on an index server, remembered for the whole
// program and shared by every RemoteFilesTable, one dictionary per server. The whole cache
// is emptied when an hour has passed since it was last emptied; nothing else removes an
// entry. A server that does not answer within one second counts every path as existing, so
// that an unreachable server does not grey out its entries. Main thread only (tables draw
// there), hence no lock.
#pragma once

#include <QHash>
#include <QString>
#include <ctime>

#include "searchcenter/QVTypes.h"

class RemoteFileExistsCache {
public:
  // The cached answer for (server, path), asking the server once when there is none.
  static bool fileExists(QVServerSettingsRef server, const QString& path);
  // The key of a server's dictionary: the handle as lower-case hexadecimal, no prefix.
  static QString keyForServer(QVServerSettingsRef server);
  // How many answers are kept for a server (for the tests).
  static int countForServer(QVServerSettingsRef server);

private:
  static void emptyWhenStale(time_t now);

  static QHash<QString, QHash<QString, bool>> sFileExistsCache;
  static time_t sFileExistsCacheDate;
};
