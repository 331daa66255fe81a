// PreviewCacheMgr: the on-disk preview caches (PDF texts, quick-preview data, rich texts and
// thumbnails), one folder each under "$XDG_CACHE_HOME/com.hvnsoft.Quorval/": the folders, their
// total size, clearing them, and the four caches themselves (PreviewCache: the index of cache
// files by source path), each opened at its first use and pruned then with
// "RemoveFromPreviewCacheAfterDays" (registered as 30).
//
// The size and clearing calls touch only the file system and the caches' locked indexes and are
// safe from any thread; they never run on the main thread (a cache can be large). The cache
// accessors may be called from any thread: a cache opened on a worker (which reads its index
// and checks its sources there, off the main thread) uses the days the main thread read last
// with removeFromPreviewCacheAfterDays(); its index is written on the main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class PreviewCache;

class PreviewCacheMgr {
public:
  // The cache folder names and the extensions of their cache files.
  static constexpr const char* kPDFCacheName = "QVPDFCache";
  static constexpr const char* kQuickLookCacheName = "QVQuickLookCacheV6";
  static constexpr const char* kRichTextCacheName = "QVRichTextCache";
  static constexpr const char* kThumbnailCacheName = "QVThumbnailCache";

  // The former quick-preview cache, emptied and removed when the current one is opened.
  static constexpr const char* kFormerQuickLookCacheName = "QVQuickLookCache";

  // The four caches, opened (and their folders made) at the first call; null when the
  // cache folder cannot be made (tried again at the next call). Never deleted.
  static PreviewCache* pdfCache();
  static PreviewCache* quickLookCache();
  static PreviewCache* richTextCache();
  static PreviewCache* thumbnailCache();
  // "RemoveFromPreviewCacheAfterDays" (registered as 30), kept for caches opened on workers.
  // Main thread only.
  static int removeFromPreviewCacheAfterDays();

  // "$XDG_CACHE_HOME/com.hvnsoft.Quorval" (the application's own caches folder).
  static QString cachesFolder();
  // The folder of one cache (not created).
  static QString cacheFolderWithName(const QString& name);
  // The four current cache folders, in the order above.
  static QStringList cacheFolders();

  // Bytes of every object under `path` (folders included), not following symbolic links nor
  // leaving the file system of `path`; 0 for a path that does not exist.
  static int64_t getFolderSize(const QString& path);
  // The total of the four folders; a missing one counts 0 and is not created.
  static int64_t getCacheSize();
  // Empties the four caches (through their indexes when they are open) and leaves each folder
  // empty. A folder that is a symbolic link
  // stays a link: only the cache files in its destination (named with the cache's extension)
  // and its index are removed, so nothing else there is touched.
  static void clearCache();
  // The extension of the cache files of a cache ("QVPDFCache", "QVQLCache", …).
  static QString extensionForCache(const QString& name);

  // Forgets the open caches, so that the next accessor call opens them anew from disk (tests
  // that change the settings or the files between two openings).
  static void closeCachesForTesting();
};
