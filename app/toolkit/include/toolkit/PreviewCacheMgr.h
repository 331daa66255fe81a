// PreviewCacheMgr: the on-disk preview caches (PDF texts, quick-preview data, rich texts and
// thumbnails), one folder each under "$XDG_CACHE_HOME/com.hvnsoft.Quorval/". For now only the
// folders: their total size and clearing them; the preview library adds the cache files and
// their index on top of this class.
//
// The static calls touch only the file system and are safe from any thread; they never run
// on the main thread (a cache can be large). Once the caches keep an index in memory,
// clearing must go through their instances instead.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class PreviewCacheMgr {
public:
  // The cache folder names and the extensions of their cache files.
  static constexpr const char* kPDFCacheName = "QVPDFCache";
  static constexpr const char* kQuickLookCacheName = "QVQuickLookCacheV6";
  static constexpr const char* kRichTextCacheName = "QVRichTextCache";
  static constexpr const char* kThumbnailCacheName = "QVThumbnailCache";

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
  // Empties the four caches and leaves each folder empty. A folder that is a symbolic link
  // stays a link: only the cache files in its destination (named with the cache's extension)
  // and its index are removed, so nothing else there is touched.
  static void clearCache();
  // The extension of the cache files of a cache ("QVPDFCache", "QVQLCache", …).
  static QString extensionForCache(const QString& name);
};
