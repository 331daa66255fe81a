// PdfTextCache: the on-disk cache of PDF texts, so that a large document's text is not read
// from its pages again. One cache file per source PDF (PdfTextCacheFile) in a preview cache
// ("QVPDFCache", which names the files, keeps their index, tells whether an entry still fits
// its source's modification date and size, and drops entries not used for
// "RemoveFromPreviewCacheAfterDays" days). A stale, damaged or unreadable entry is deleted when
// it is looked up.
//
// Reads and writes the disk: use it from worker threads, never the main thread. Safe for
// concurrent access. Nothing is reported: every failure answers "not cached" and the text is
// read from the pages again.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "preview/PdfTextCacheFile.h"

class PreviewCache;

class PdfTextCache {
public:
  static constexpr const char* kName = "QVPDFCache";
  // A document whose text took less than this to read is not worth a cache file.
  static constexpr int kDefaultMinimumExtractionMs = 2000;

  // The cache over the application's PDF preview cache, opened at first use.
  explicit PdfTextCache(int minimumExtractionMs = kDefaultMinimumExtractionMs);
  // A cache of its own in `folder` (created when first written), pruned as the setting says.
  explicit PdfTextCache(const QString& folder, int minimumExtractionMs = kDefaultMinimumExtractionMs);
  ~PdfTextCache();

  // The cache the previews use (null: none, every text is read from its pages). The
  // application sets it at start; the default is none.
  static std::shared_ptr<PdfTextCache> shared();
  static void setShared(std::shared_ptr<PdfTextCache> cache);

  QString folder() const;
  int minimumExtractionMs() const { return mMinimumExtractionMs; }

  // The text cached for the PDF at `sourcePath`, when its entry is still valid.
  std::optional<PdfTextCacheEntry> read(const QString& sourcePath);
  // Caches the text of `sourcePath` (replacing an earlier entry); false when nothing could be
  // written.
  bool write(const QString& sourcePath, const PdfTextCacheEntry& entry);
  // Deletes the entry of `sourcePath` and its file (an entry found not to fit its document).
  void remove(const QString& sourcePath);
  // Writes the index now rather than a few seconds after the last change; on the thread the
  // cache was made on only.
  void flush();
  // The cache file of `sourcePath`'s valid entry; empty without one.
  QString cacheFileOf(const QString& sourcePath);

private:
  // The cache of its own, else the application's (null when its folder cannot be had).
  PreviewCache* cache() const;

  std::unique_ptr<PreviewCache> mOwned;
  const int mMinimumExtractionMs;
};
