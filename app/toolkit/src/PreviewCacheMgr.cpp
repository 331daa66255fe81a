/*
 * Opens the four preview caches on first request and keeps them in sCaches, under sCachesLock, for
 * all later callers. It also decides their folders and file extensions, adds up their sizes on
 * disk and empties them, whether they are open or not. The number of days passed to each cache
 * comes from the defaults on the main thread, and sDays carries that value over to worker threads.
 */
#include "toolkit/PreviewCacheMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <QFileInfo>
#include <QStandardPaths>
#include <ftw.h>

#include "toolkit/ApplicationSetup.h"
#include "toolkit/PreviewCache.h"
#include "toolkit/UserDefaults.h"

namespace {
// The current caches, in the order cacheFolders answers them.
constexpr const char* kCacheNames[] = {PreviewCacheMgr::kPDFCacheName, PreviewCacheMgr::kQuickLookCacheName,
                                       PreviewCacheMgr::kRichTextCacheName, PreviewCacheMgr::kThumbnailCacheName};

// The walk's sum: one per thread, so that measurements on several threads do not mix.
thread_local int64_t tWalkTotal = 0;

// nftw gives its callback no pointer for the caller's data, so the sum travels through tWalkTotal.
// Folders count with their own size as well, and returning 0 lets the walk go on.
int AddObjectSize(const char*, const struct stat* info, int, struct FTW*) {
  tWalkTotal += int64_t(info->st_size);
  return 0;
}

QMutex sCachesLock;
// -1 means not read yet, since 0 is a valid setting.
std::atomic<int> sDays{-1};  // "RemoveFromPreviewCacheAfterDays" as the main thread read it last
PreviewCache* sCaches[4] = {};

// The open cache `index` of kCacheNames, opened now when it is not.
PreviewCache* OpenCache(int index) {
  // The lock is held while the cache loads and prunes, so two threads cannot open the same folder
  // twice; the second waits and gets the first one's cache.
  QMutexLocker locker(&sCachesLock);
  if (sCaches[index]) return sCaches[index];
  const QString name = kCacheNames[index];
  // The setting is read on the main thread (the defaults live there); a cache opened first on
  // a worker uses what the main thread read last, or the default.
  const QCoreApplication* app = QCoreApplication::instance();
  const bool mainThread = app && QThread::currentThread() == app->thread();
  const int days = mainThread ? PreviewCacheMgr::removeFromPreviewCacheAfterDays()
                              : (sDays.load() >= 0 ? sDays.load() : PreviewCache::kDefaultDays);
  if (name == PreviewCacheMgr::kQuickLookCacheName) {
    // The former cache of quick previews is emptied and its folder goes.
    const QString former = PreviewCacheMgr::kFormerQuickLookCacheName;
    // Without createIfNeeded a folder that is already gone is not made again just to be removed.
    PreviewCache old(PreviewCacheMgr::cacheFolderWithName(former), former, PreviewCacheMgr::extensionForCache(former),
                     false, days);
    old.clearCache(false);
  }
  auto* cache = new PreviewCache(PreviewCacheMgr::cacheFolderWithName(name), name,
                                 PreviewCacheMgr::extensionForCache(name), true, days);
  // Nothing is stored in sCaches in this case, so the next call tries again. Callers have to
  // expect nullptr.
  if (!cache->valid() && !QFileInfo(cache->folder()).exists()) {
    delete cache;
    return nullptr;
  }
  // A cache opened on a worker would otherwise belong to that thread, and its queued timer start
  // would depend on an event loop there. Only the thread that owns an object may move it away, so
  // this happens here.
  if (QCoreApplication::instance()) cache->moveToThread(QCoreApplication::instance()->thread());
  sCaches[index] = cache;
  return cache;
}

// Removes just the files with the cache's extension and its index. Hidden files are included
// because a source named ".notes" gives a cache file that also starts with a dot.
void RemoveCacheFilesIn(const QString& folder, const QString& name) {
  QDir dir(folder);
  const QStringList files =
      dir.entryList({"*." + PreviewCacheMgr::extensionForCache(name), name + ".plist"},
                    QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& file : files) dir.remove(file);
}
}  // namespace

// Has to run on the main thread. A negative setting counts as 0.
int PreviewCacheMgr::removeFromPreviewCacheAfterDays() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.registerDefaults({{PreviewCache::kDaysKey, CPropertyList::Integer(PreviewCache::kDefaultDays)}});
  const int days = int(std::max<int64_t>(0, defaults.integerForKey(PreviewCache::kDaysKey)));
  sDays = days;
  return days;
}

// The numbers in these four methods are positions in kCacheNames; sCaches and the loop in
// clearCache depend on the same count of 4.
PreviewCache* PreviewCacheMgr::pdfCache() { return OpenCache(0); }
PreviewCache* PreviewCacheMgr::quickLookCache() { return OpenCache(1); }
PreviewCache* PreviewCacheMgr::richTextCache() { return OpenCache(2); }
PreviewCache* PreviewCacheMgr::thumbnailCache() { return OpenCache(3); }

// Pointers handed out earlier dangle after this call.
void PreviewCacheMgr::closeCachesForTesting() {
  QMutexLocker locker(&sCachesLock);
  for (PreviewCache*& cache : sCaches) {
    delete cache;  // a pending index write is done first
    cache = nullptr;
  }
}

QString PreviewCacheMgr::cachesFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/" +
         ApplicationSetup::kApplicationDomain;
}

QString PreviewCacheMgr::cacheFolderWithName(const QString& name) { return cachesFolder() + "/" + name; }

QStringList PreviewCacheMgr::cacheFolders() {
  QStringList folders;
  for (const char* name : kCacheNames) folders << cacheFolderWithName(name);
  return folders;
}

QString PreviewCacheMgr::extensionForCache(const QString& name) {
  if (name == kQuickLookCacheName || name == "QVQuickLookCache") return "QVQLCache";
  if (name == kThumbnailCacheName) return "QVThumbCache";
  return name;
}

int64_t PreviewCacheMgr::getFolderSize(const QString& path) {
  if (path.isEmpty()) return 0;
  // The sum of this thread's previous walk is still there and must not be counted again.
  tWalkTotal = 0;
  // FTW_PHYS counts a symbolic link as itself instead of following it, and FTW_MOUNT keeps the
  // walk on one file system.
  nftw(QFile::encodeName(path).constData(), &AddObjectSize, 1, FTW_PHYS | FTW_MOUNT);
  return tWalkTotal;
}

int64_t PreviewCacheMgr::getCacheSize() {
  int64_t total = 0;
  for (const QString& folder : cacheFolders())
    if (QFileInfo::exists(folder)) total += getFolderSize(folder);
  return total;
}

void PreviewCacheMgr::clearCache() {
  for (int index = 0; index < 4; ++index) {
    const char* name = kCacheNames[index];
    {
      QMutexLocker locker(&sCachesLock);
      if (sCaches[index]) {
        // An open cache must do this itself, so that its entries in memory go together with the
        // files.
        sCaches[index]->clearCache(true);
        continue;
      }
    }
    const QString folder = cacheFolderWithName(name);
    const QFileInfo info(folder);
    if (info.isSymLink()) {
      // The link and the other files at its destination stay.
      RemoveCacheFilesIn(info.symLinkTarget(), name);
    } else if (info.isDir()) {
      QDir(folder).removeRecursively();
      QDir().mkpath(folder);
    }
  }
}
