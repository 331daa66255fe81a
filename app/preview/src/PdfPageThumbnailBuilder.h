// PdfPageThumbnailBuilder: the pictures of a PDF's pages for its page thumbnails, built on the
// thumbnail sheet's generation threads. A key names one page of one showing of the document
// (keyFor), so that a build still running for an earlier document never answers a cell of
// the next. Each build renders with a Poppler document of its own: documents are loaded from
// the bytes as builds need them and kept for the next build, never shared by two builds at
// once. Safe for concurrent access.
#pragma once

#include <QByteArray>
#include <memory>
#include <mutex>
#include <vector>

#include "toolkit/ThumbnailBuilder.h"

namespace Poppler {
class Document;
}

class PdfPageThumbnailBuilder : public ThumbnailBuilder {
public:
  explicit PdfPageThumbnailBuilder(QByteArray pdf);
  ~PdfPageThumbnailBuilder() override;

  // The key of page `page` of the document shown as `generation`; the page of a key (-1: not
  // a page key).
  static QString keyFor(quint64 generation, int page);
  static int pageOf(const QString& key);

  // The page rendered whole, its longer side `side` pixels; null for a page the document does
  // not have.
  QImage build(const QString& key, int side) const override;

private:
  std::unique_ptr<Poppler::Document> takeDocument() const;
  void giveBack(std::unique_ptr<Poppler::Document> document) const;

  QByteArray mPdf;
  mutable std::mutex mMutex;
  mutable std::vector<std::unique_ptr<Poppler::Document>> mIdle;  // REQUIRES: mMutex held
};
