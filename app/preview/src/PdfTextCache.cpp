/*
 * Stores the extracted text of PDFs in files that a PreviewCache assigns to source paths, with
 * PdfTextCacheFile turning entries into bytes and back. An instance works on a PreviewCache of its
 * own or on the one PreviewCacheMgr hands out. Without either, reads come back empty and writes
 * return false. One instance can be shared across threads through a pointer guarded by a mutex.
 */
#include "preview/PdfTextCache.h"

#include <QFile>
#include <QMutex>

#include "toolkit/PreviewCache.h"
#include "toolkit/PreviewCacheMgr.h"

namespace {
std::shared_ptr<PdfTextCache> sShared;
QMutex sSharedLock;
}  // namespace

PdfTextCache::PdfTextCache(int minimumExtractionMs) : mMinimumExtractionMs(minimumExtractionMs) {}

PdfTextCache::PdfTextCache(const QString& folder, int minimumExtractionMs)
    : mOwned(std::make_unique<PreviewCache>(folder, kName, kName, true,
                                            PreviewCacheMgr::removeFromPreviewCacheAfterDays())),
      mMinimumExtractionMs(minimumExtractionMs) {}

PdfTextCache::~PdfTextCache() = default;

// The manager's cache is asked for on each call and not kept, and it may be null, so callers test
// the result.
PreviewCache* PdfTextCache::cache() const { return mOwned ? mOwned.get() : PreviewCacheMgr::pdfCache(); }

std::shared_ptr<PdfTextCache> PdfTextCache::shared() {
  // The lock covers the pointer only. The copy returned keeps its cache alive even if setShared
  // replaces it meanwhile.
  QMutexLocker locker(&sSharedLock);
  return sShared;
}

void PdfTextCache::setShared(std::shared_ptr<PdfTextCache> cache) {
  QMutexLocker locker(&sSharedLock);
  sShared = std::move(cache);
}

QString PdfTextCache::folder() const {
  PreviewCache* cache = this->cache();
  return cache ? cache->folder() : QString();
}

std::optional<PdfTextCacheEntry> PdfTextCache::read(const QString& sourcePath) {
  PreviewCache* const previews = cache();
  if (!previews) return std::nullopt;
  const QString path = previews->getCacheFileForFile(sourcePath);
  if (path.isEmpty()) return std::nullopt;
  QFile file(path);
  std::optional<PdfTextCacheEntry> entry;
  if (file.open(QIODevice::ReadOnly)) entry = PdfTextCacheFile::decode(file.readAll());
  // Dropping the entry makes the next read a plain miss, so the text is extracted and written
  // again.
  if (!entry) previews->removeCacheFileForFile(sourcePath);  // damaged or unreadable
  return entry;
}

bool PdfTextCache::write(const QString& sourcePath, const PdfTextCacheEntry& entry) {
  PreviewCache* const previews = cache();
  if (!previews) return false;
  const QByteArray bytes = PdfTextCacheFile::encode(entry);
  const QString path = previews->createCacheFileForFile(sourcePath);
  if (path.isEmpty()) return false;
  QFile file(path);
  // QFile buffers its output, so a full disk may show only at the flush; all three steps must
  // succeed before the entry counts as written.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
    // Closed before the removal, because some platforms refuse to delete a file that is still
    // open.
    file.close();
    previews->removeCacheFileForFile(sourcePath);
    return false;
  }
  return true;
}

void PdfTextCache::remove(const QString& sourcePath) {
  if (PreviewCache* cache = this->cache()) cache->removeCacheFileForFile(sourcePath);
}

void PdfTextCache::flush() {
  if (PreviewCache* cache = this->cache()) cache->writeDict();
}

QString PdfTextCache::cacheFileOf(const QString& sourcePath) {
  PreviewCache* cache = this->cache();
  return cache ? cache->getCacheFileForFile(sourcePath) : QString();
}
