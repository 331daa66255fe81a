// PreviewCache: one on-disk preview cache (PreviewCacheMgr names the four): a folder of cache
// files, one per source file, and an index "<name>.plist" (an XML property list) with one entry
// per source path: the source's modification time and size when its file was made, the date
// it was last used, the image width (thumbnails) and the cache file's name. An entry is valid
// while its source keeps its modification time and size; the index of another system version
// empties the cache, and entries not used for "RemoveFromPreviewCacheAfterDays" days are
// dropped when the cache is opened. The index is written 5 s after the last change of a burst.
//
// What is in a cache file belongs to its reader and writer; this class only names the files.
// Safe for concurrent access (one lock guards the entries), so that a worker that made a
// preview can store it; the index is written on the thread the cache lives on (the main one).
// Made and owned by PreviewCacheMgr, never deleted.
#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <map>

class PreviewCache : public QObject {
  Q_OBJECT
public:
  static constexpr int kIndexWriteDelayMs = 5000;
  static constexpr const char* kDaysKey = "RemoveFromPreviewCacheAfterDays";
  static constexpr int kDefaultDays = 30;

  // Opens the cache `name` in `folder` (created when `createIfNeeded`), whose files end in
  // ".<extension>"; prunes it with the cut-off `days` before now. A cache whose folder cannot be
  // had is inert (valid() false): it finds nothing and makes nothing.
  PreviewCache(const QString& folder, const QString& name, const QString& extension, bool createIfNeeded, int days);
  ~PreviewCache() override;

  bool valid() const { return !mFolder.isEmpty(); }
  const QString& folder() const { return mFolder; }
  const QString& name() const { return mName; }

  // The full path of the valid cache file of `source` made for `imageWidth` (0: not an image),
  // its use date set to now; empty when there is none (an entry that no longer matches is
  // removed with its file).
  QString getCacheFileForFile(const QString& source, int imageWidth = 0);
  // The full path of a new cache file for `source` (unique in the folder, named after the
  // source's file name), its entry replacing an earlier one; empty when the source or the
  // folder is missing. The caller writes the file.
  QString createCacheFileForFile(const QString& source, int imageWidth = 0);
  // Drops the entry of `source` and its file (its reader found the file of no use).
  void removeCacheFileForFile(const QString& source);
  // Drops the entries used last before `cutOff`, and those whose source vanished or changed,
  // with their files.
  void pruneItemsObsoleteOrNotUsedAfter(const QDateTime& cutOff);
  // Deletes every cache file and entry and the folder itself, re-created when `recreate`. A
  // folder that is a symbolic link stays a link: only its indexed files are deleted.
  void clearCache(bool recreate);
  int64_t getCacheSize() const;
  // The index written now (the pending write is cancelled).
  void writeDict();
  // The version of the system the index was written on; another one empties the cache.
  static QString systemVersion();

private:
  struct Entry {
    qint64 modificationMs = 0;
    qint64 fileSize = 0;
    QDateTime usedDate;
    int imageWidth = 0;
    QString cacheFile;
  };
  // REQUIRES: mLock is held.
  void removeEntry(std::map<QString, Entry>::iterator it);
  void setNeedsWriteDict();
  void loadDict(bool& sameSystem);

  QString mFolder, mIndexPath, mName, mExtension;
  mutable QMutex mLock;
  std::map<QString, Entry> mEntries;
  std::atomic<bool> mDirty{false};  // an index write is due
  QTimer mWriteTimer{this};         // a child: it moves with the cache to the main thread
};
