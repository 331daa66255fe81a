/*
 * Keeps a folder of cache files together with a property list index that ties each source path to
 * the source's modification time and size, an image width and the time of last use. The
 * constructor loads the index, then either empties the cache or prunes it. Lookups compare an
 * entry with the source as it is now and drop it when they differ; creating an entry reserves an
 * empty file whose path the caller gets. Changes to the entries are made under mLock and reach the
 * disk later through one delayed index write, or in the destructor if one is still due.
 */
#include "toolkit/PreviewCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSysInfo>
#include <QThread>

#include "bedrock/CPropertyListXML.h"
#include "toolkit/PreviewCacheMgr.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr const char* kItemsKey = "items";
constexpr const char* kVersionKey = "OS X Version";  // the key the index has always had
// An index larger than this is damaged or not ours: it is not read.
constexpr qint64 kMaxIndexBytes = qint64(64) << 20;

qint64 ModificationMs(const QFileInfo& info) { return info.lastModified().toMSecsSinceEpoch(); }

// The folder of a cache: made when asked; nothing when a file stands there.
QString ResolveFolder(const QString& folder, bool createIfNeeded) {
  // The folder is looked up again after mkpath, because this object may hold the answer from
  // before it. A failed mkpath thus ends in an empty result too.
  const QFileInfo info(folder);
  if (!info.exists() && createIfNeeded) QDir().mkpath(folder);
  return QFileInfo(folder).isDir() ? folder : QString();
}
}  // namespace

PreviewCache::PreviewCache(const QString& folder, const QString& name, const QString& extension, bool createIfNeeded,
                           int days)
    : mName(name), mExtension(extension) {
  mWriteTimer.setSingleShot(true);
  connect(&mWriteTimer, &QTimer::timeout, this, &PreviewCache::writeDict);
  mFolder = ResolveFolder(folder, createIfNeeded);
  // mFolder stays empty here, so no index is read and nothing is written for this cache.
  if (mFolder.isEmpty()) return;
  mIndexPath = mFolder + "/" + name + ".plist";
  bool sameSystem = false;
  loadDict(sameSystem);
  // Data made on another system version (other converters, other libraries) is never reused.
  if (!sameSystem) {
    clearCache(true);
    return;
  }
  // The cast keeps the product out of int range trouble: days * 86400 passes 2,147,483,647 from
  // 24,856 days on. With 0 days the cut-off is the present moment, so entries used earlier all go.
  pruneItemsObsoleteOrNotUsedAfter(QDateTime::currentDateTimeUtc().addSecs(-qint64(days) * 24 * 3600));
}

PreviewCache::~PreviewCache() {
  // The delayed timer cannot fire once the object is gone, so a pending change is written here at
  // once.
  if (mDirty) writeDict();
}

QString PreviewCache::systemVersion() { return QSysInfo::prettyProductName(); }

// sameSystem stays false when the index cannot be opened, is too large or has no dictionary at its
// root, and the constructor then clears the cache. The entries are read even when the version
// differs, because clearCache deletes by entry when the folder is a symbolic link.
void PreviewCache::loadDict(bool& sameSystem) {
  sameSystem = false;
  QFile file(mIndexPath);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIndexBytes) return;
  const std::optional<CPropertyList> index = CPropertyListXML::Parse(file.readAll().toStdString());
  const CPropertyList::Dictionary* root = index ? index->AsDictionary() : nullptr;
  if (!root) return;
  const auto version = root->find(kVersionKey);
  sameSystem = version != root->end() && version->second.AsString() &&
               QString::fromStdString(*version->second.AsString()) == systemVersion();
  const auto items = root->find(kItemsKey);
  if (items == root->end() || !items->second.AsDictionary()) return;
  for (const auto& [path, value] : *items->second.AsDictionary()) {
    const CPropertyList::Dictionary* fields = value.AsDictionary();
    if (!fields) continue;
    auto field = [fields](const char* key) -> const CPropertyList* {
      const auto it = fields->find(key);
      return it == fields->end() ? nullptr : &it->second;
    };
    Entry entry;
    // The index holds seconds as a real number. Adding 0.5 before the cut to an integer restores
    // the exact millisecond when the product comes out slightly low, such as 1122.9999 for 1123;
    // the later comparisons are for equality and would fail on a difference of 1.
    if (const CPropertyList* v = field("modificationDate"); v && v->AsReal())
      entry.modificationMs = qint64(*v->AsReal() * 1000.0 + 0.5);
    if (const CPropertyList* v = field("fileSize"); v && v->AsInteger()) entry.fileSize = *v->AsInteger();
    if (const CPropertyList* v = field("usedDate"); v && v->AsDate())
      entry.usedDate = QDateTime::fromSecsSinceEpoch(v->AsDate()->seconds, Qt::UTC);
    if (const CPropertyList* v = field("imageWidth"); v && v->AsInteger()) entry.imageWidth = int(*v->AsInteger());
    if (const CPropertyList* v = field("cacheFile"); v && v->AsString())
      entry.cacheFile = QFileInfo(QString::fromStdString(*v->AsString())).fileName();  // never a path elsewhere
    mEntries[QString::fromStdString(path)] = entry;
  }
}

// Deletes the cache file along with the entry, so that none is left without an owner. The caller
// holds mLock, and the iterator is invalid afterwards.
void PreviewCache::removeEntry(std::map<QString, Entry>::iterator it) {
  if (!it->second.cacheFile.isEmpty()) QFile::remove(mFolder + "/" + it->second.cacheFile);
  mEntries.erase(it);
}

void PreviewCache::removeCacheFileForFile(const QString& source) {
  QMutexLocker locker(&mLock);
  const auto it = mEntries.find(source);
  if (it == mEntries.end()) return;
  removeEntry(it);
  setNeedsWriteDict();
}

// A hit needs the same modification time, size and image width. It renews usedDate, which protects
// the entry from pruning and schedules an index write. Any mismatch deletes the entry and its
// file, so asking for another width also discards the picture of the former width.
QString PreviewCache::getCacheFileForFile(const QString& source, int imageWidth) {
  QMutexLocker locker(&mLock);
  if (!valid()) return {};
  const auto it = mEntries.find(source);
  if (it == mEntries.end()) return {};
  const QFileInfo info(source);
  const Entry& entry = it->second;
  if (info.isFile() && ModificationMs(info) == entry.modificationMs && info.size() == entry.fileSize &&
      entry.imageWidth == imageWidth && !entry.cacheFile.isEmpty()) {
    it->second.usedDate = QDateTime::currentDateTimeUtc();
    setNeedsWriteDict();
    return mFolder + "/" + entry.cacheFile;
  }
  removeEntry(it);
  setNeedsWriteDict();
  return {};
}

// The caller gets the path of an empty file and has to fill it. An empty string means that the
// cache or source is unavailable or that no file could be made.
QString PreviewCache::createCacheFileForFile(const QString& source, int imageWidth) {
  const QFileInfo info(source);
  QMutexLocker locker(&mLock);
  if (!valid() || !info.exists() || !QFileInfo(mFolder).isDir()) return {};
  Entry entry;
  entry.modificationMs = ModificationMs(info);
  entry.fileSize = info.size();
  entry.usedDate = QDateTime::currentDateTimeUtc();
  entry.imageWidth = imageWidth;
  // The source's name first; a number before the extension when that name is taken. The file
  // is made here (empty, exclusively), so that no two entries ever share one.
  const auto old = mEntries.find(source);
  // The old file goes first, which frees its name for the new one.
  if (old != mEntries.end()) removeEntry(old);
  // For a source "a.pdf" and the extension "x" the names tried are "a.pdf.x", "a.pdf-2.x",
  // "a.pdf-3.x" and so on. Sources of the same name in different folders therefore get separate
  // files.
  for (int n = 1; n < 10000 && entry.cacheFile.isEmpty(); ++n) {
    const QString name =
        n == 1 ? info.fileName() + "." + mExtension : QString("%1-%2.%3").arg(info.fileName()).arg(n).arg(mExtension);
    QFile file(mFolder + "/" + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) entry.cacheFile = name;
  }
  if (entry.cacheFile.isEmpty()) return {};
  mEntries[source] = entry;
  setNeedsWriteDict();
  return mFolder + "/" + entry.cacheFile;
}

void PreviewCache::pruneItemsObsoleteOrNotUsedAfter(const QDateTime& cutOff) {
  QMutexLocker locker(&mLock);
  if (!valid()) return;
  for (auto it = mEntries.begin(); it != mEntries.end();) {
    const QFileInfo info(it->first);
    const bool keep = it->second.usedDate > cutOff && info.isFile() &&
                      ModificationMs(info) == it->second.modificationMs && info.size() == it->second.fileSize;
    // The next position is taken first, since removeEntry invalidates only the iterator it erases.
    auto next = std::next(it);
    if (!keep) removeEntry(it);
    it = next;
  }
  setNeedsWriteDict();
}

// With recreate false a real folder disappears and no index write is scheduled, as that would need
// the folder. Removing a linked folder recursively would also empty its destination of files that
// are not ours, so there only the entries' files and the index go.
void PreviewCache::clearCache(bool recreate) {
  QMutexLocker locker(&mLock);
  if (!valid()) return;
  while (!mEntries.empty()) removeEntry(mEntries.begin());
  const QFileInfo info(mFolder);
  if (info.isSymLink()) {
    QFile::remove(mIndexPath);  // the destination keeps everything but our files
  } else {
    QDir(mFolder).removeRecursively();
    if (recreate) QDir().mkpath(mFolder);
  }
  if (QFileInfo(mFolder).isDir()) setNeedsWriteDict();
}

int64_t PreviewCache::getCacheSize() const { return valid() ? PreviewCacheMgr::getFolderSize(mFolder) : 0; }

// Each call restarts the single-shot timer, so a burst of changes ends in one index write,
// kIndexWriteDelayMs after the last. It takes no lock itself, and callers may hold mLock.
void PreviewCache::setNeedsWriteDict() {
  mDirty = true;
  // The timer runs on the thread this cache lives on (the main one), whoever made the change.
  QMetaObject::invokeMethod(
      this, [this] { mWriteTimer.start(kIndexWriteDelayMs); }, Qt::QueuedConnection);
}

// The text is built under mLock, but the file is written after its release, so other threads do
// not wait for the disk.
void PreviewCache::writeDict() {
  mWriteTimer.stop();
  mDirty = false;
  QByteArray text;
  {
    QMutexLocker locker(&mLock);
    if (!valid() || !QFileInfo(mFolder).isDir()) return;
    CPropertyList::Dictionary items;
    for (const auto& [path, entry] : mEntries) {
      CPropertyList::Dictionary fields;
      fields["modificationDate"] = CPropertyList::Real(double(entry.modificationMs) / 1000.0);
      fields["fileSize"] = CPropertyList::Integer(entry.fileSize);
      fields["usedDate"] = CPropertyList::MakeDate({entry.usedDate.toSecsSinceEpoch()});
      if (entry.imageWidth != 0) fields["imageWidth"] = CPropertyList::Integer(entry.imageWidth);
      fields["cacheFile"] = CPropertyList::String(entry.cacheFile.toStdString());
      items[path.toStdString()] = CPropertyList::MakeDictionary(std::move(fields));
    }
    CPropertyList::Dictionary root;
    root[kItemsKey] = CPropertyList::MakeDictionary(std::move(items));
    root[kVersionKey] = CPropertyList::String(systemVersion().toStdString());
    text = QByteArray::fromStdString(CPropertyListXML::Format(CPropertyList::MakeDictionary(std::move(root))));
  }
  // QSaveFile replaces the index only on commit. After a failed or short write the former index
  // stays whole.
  QSaveFile file(mIndexPath);
  if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size()) file.commit();
}
