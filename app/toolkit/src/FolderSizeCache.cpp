/*
 * Measures folders on background threads and remembers the results. sizeOf() answers at once from
 * the cache and starts a walk if the folder is unknown or its entry too old. The result is posted
 * to the application object's thread, where the cache is updated and folderSizeReady sent; the
 * containers have no lock, so sizeOf() belongs on that thread too.
 */
#include "toolkit/FolderSizeCache.h"

#include <QCoreApplication>
#include <QPointer>
#include <dirent.h>
#include <sys/stat.h>

#include <string>

namespace {
uint64_t Walk(const std::string& folder, const std::atomic<bool>* cancelled) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  uint64_t total = 0;
  while (dirent* entry = readdir(dir)) {
    if (cancelled && cancelled->load(std::memory_order_relaxed)) break;
    const char* name = entry->d_name;
    // Following "." or ".." would make the recursion endless.
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    const std::string path = folder + "/" + name;
    struct stat info;
    // lstat() does not follow links, so a link back to a parent cannot cause a loop, and links add
    // nothing to the total.
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) total += Walk(path, cancelled);
    else if (S_ISREG(info.st_mode)) total += uint64_t(info.st_size);
  }
  closedir(dir);
  return total;
}
}  // namespace

FolderSizeCache::FolderSizeCache(QObject* parent)
    : QObject(parent), mCancelled(std::make_shared<std::atomic<bool>>(false)) {
  mPool.setMaxThreadCount(2);
}

FolderSizeCache::~FolderSizeCache() {
  // The flag is set before the wait so that running walks stop early.
  mCancelled->store(true);
  mPool.waitForDone();
}

FolderSizeCache& FolderSizeCache::shared() {
  static FolderSizeCache* sShared = new FolderSizeCache;  // lives for the process
  return *sShared;
}

uint64_t FolderSizeCache::folderSize(const QString& folder, const std::atomic<bool>* cancelled) {
  return Walk(folder.toStdString(), cancelled);
}

std::optional<uint64_t> FolderSizeCache::sizeOf(const QString& folder) {
  auto found = mKnown.constFind(folder);
  if (found == mKnown.constEnd()) {
    start(folder);
    return std::nullopt;
  }
  // An old entry is still returned while its replacement is being measured.
  if (found->age.elapsed() > mRefreshAgeMs) start(folder);
  return found->bytes;
}

void FolderSizeCache::start(const QString& folder) {
  if (mPending.contains(folder)) return;
  mPending.insert(folder);
  QPointer<FolderSizeCache> self(this);
  auto cancelled = mCancelled;
  mPool.start([self, cancelled, folder] {
    const uint64_t bytes = folderSize(folder, cancelled.get());
    // A cancelled walk returns a partial total, which must not reach the cache.
    if (cancelled->load()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self, folder, bytes] {
          if (!self) return;
          self->mPending.remove(folder);
          Entry& entry = self->mKnown[folder];
          entry.bytes = bytes;
          entry.age.start();
          Q_EMIT self->folderSizeReady(folder, bytes);
        },
        Qt::QueuedConnection);
  });
}
