/*
 * Remembers for up to an hour, per server, whether paths exist there, so that repeated questions
 * about one path do not each go to the server. A lookup first drops the whole cache when it is too
 * old, then answers from it or asks the server and stores the result.
 */
#include "settings/RemoteFileExistsCache.h"

#include "searchcenter/QVCollections.h"

QHash<QString, QHash<QString, bool>> RemoteFileExistsCache::sFileExistsCache;
time_t RemoteFileExistsCache::sFileExistsCacheDate = 0;

namespace {
constexpr time_t kCacheLifeSeconds = 3600;
constexpr int32_t kServerTimeoutSeconds = 1;
}  // namespace

QString RemoteFileExistsCache::keyForServer(QVServerSettingsRef server) {
  return QString::asprintf("%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(server)));
}

void RemoteFileExistsCache::emptyWhenStale(time_t now) {
  // One date covers all servers and counts from the last clearing, so a path stored 3500 seconds
  // in lasts about 100 seconds more.
  if (now - sFileExistsCacheDate <= kCacheLifeSeconds) return;
  sFileExistsCache.clear();
  sFileExistsCacheDate = now;
}

bool RemoteFileExistsCache::fileExists(QVServerSettingsRef server, const QString& path) {
  emptyWhenStale(time(nullptr));
  QHash<QString, bool>& answers = sFileExistsCache[keyForServer(server)];
  const auto cached = answers.constFind(path);
  if (cached != answers.constEnd()) return *cached;
  bool exists = false;
  const bool answered = QVServerCheckPath(server, path.toUtf8().constData(), &exists, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, kServerTimeoutSeconds);
  // A check that fails counts as existing, and that answer is kept like any other.
  const bool value = answered ? exists : true;
  answers.insert(path, value);
  return value;
}

int RemoteFileExistsCache::countForServer(QVServerSettingsRef server) {
  return int(sFileExistsCache.value(keyForServer(server)).size());
}
