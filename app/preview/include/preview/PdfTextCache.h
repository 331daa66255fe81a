// PdfTextCache: the on-disk cache of PDF texts, so that a large document's text is not read
// from its pages again. One cache file per source PDF (PdfTextCacheFile), named after the
// source's file name with the extension "QVPDFCache" and made unique in the folder, and one
// index "QVPDFCache.plist" (an XML property list: "items", keyed by the source's full path,
// each with "modificationDate", "fileSize", "usedDate" and "cacheFile"; and the version of the
// text reader that made them). An entry holds only while its source keeps its modification
// date and size; a stale, damaged or unreadable one is deleted when it is looked up.
//
// Reads and writes the disk: use it from worker threads, never the main thread. Safe for
// concurrent access (one lock over the index). Nothing is reported: every failure answers
// "not cached" and the text is read from the pages again.
#pragma once

#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

#include "bedrock/CPropertyList.h"
#include "preview/PdfTextCacheFile.h"

class PdfTextCache {
public:
  static constexpr const char* kName = "QVPDFCache";
  // A document whose text took less than this to read is not worth a cache file.
  static constexpr int kDefaultMinimumExtractionMs = 2000;

  // The cache kept in `folder` (created when first written).
  explicit PdfTextCache(QString folder, int minimumExtractionMs = kDefaultMinimumExtractionMs);

  // The cache the previews use (null: none, every text is read from its pages). The
  // application sets it at start; the default is none.
  static std::shared_ptr<PdfTextCache> shared();
  static void setShared(std::shared_ptr<PdfTextCache> cache);

  const QString& folder() const { return mFolder; }
  int minimumExtractionMs() const { return mMinimumExtractionMs; }

  // The text cached for the PDF at `sourcePath`, when its entry is still valid. Its date of
  // use reaches the index file at the next flush() or change.
  std::optional<PdfTextCacheEntry> read(const QString& sourcePath);
  // Writes the index when a lookup changed it.
  void flush();
  // Caches the text of `sourcePath` (replacing an earlier entry); false when nothing could be
  // written.
  bool write(const QString& sourcePath, const PdfTextCacheEntry& entry);
  // Deletes the entry of `sourcePath` and its file (an entry found not to fit its document).
  void remove(const QString& sourcePath);
  // The cache file of `sourcePath`'s entry, valid or not; empty without one.
  QString cacheFileOf(const QString& sourcePath);

private:
  // REQUIRES: mLock is held.
  void loadIndex();
  void saveIndex();
  void removeEntry(const std::string& key);

  const QString mFolder;
  const int mMinimumExtractionMs;
  QMutex mLock;
  bool mLoaded = false;
  bool mIndexChanged = false;
  CPropertyList::Dictionary mItems;
};
