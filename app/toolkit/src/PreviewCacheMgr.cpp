#include "toolkit/PreviewCacheMgr.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <ftw.h>

#include "toolkit/ApplicationSetup.h"

namespace {
// The current caches, in the order cacheFolders answers them.
constexpr const char* kCacheNames[] = {PreviewCacheMgr::kPDFCacheName, PreviewCacheMgr::kQuickLookCacheName,
                                       PreviewCacheMgr::kRichTextCacheName, PreviewCacheMgr::kThumbnailCacheName};

// The walk's sum: one per thread, so that measurements on several threads do not mix.
thread_local int64_t tWalkTotal = 0;

int AddObjectSize(const char*, const struct stat* info, int, struct FTW*) {
  tWalkTotal += int64_t(info->st_size);
  return 0;
}

void RemoveCacheFilesIn(const QString& folder, const QString& name) {
  QDir dir(folder);
  const QStringList files =
      dir.entryList({"*." + PreviewCacheMgr::extensionForCache(name), name + ".plist"},
                    QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& file : files) dir.remove(file);
}
}  // namespace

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
  tWalkTotal = 0;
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
  for (const char* name : kCacheNames) {
    const QString folder = cacheFolderWithName(name);
    const QFileInfo info(folder);
    if (info.isSymLink()) {
      RemoveCacheFilesIn(info.symLinkTarget(), name);
    } else if (info.isDir()) {
      QDir(folder).removeRecursively();
      QDir().mkpath(folder);
    }
  }
}
