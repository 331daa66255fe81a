/*
 * Renders single pages to images, borrowing a Poppler document from a pool for the time of a
 * build. The lock covers the pool alone, so loading and rendering can run in parallel on several
 * threads. The pool grows to at most the number of builds that overlapped.
 */
#include "PdfPageThumbnailBuilder.h"

#include <poppler-qt6.h>

#include <QImage>
#include <QString>
#include <algorithm>

PdfPageThumbnailBuilder::PdfPageThumbnailBuilder(QByteArray pdf) : mPdf(std::move(pdf)) {}

PdfPageThumbnailBuilder::~PdfPageThumbnailBuilder() = default;

QString PdfPageThumbnailBuilder::keyFor(quint64 generation, int page) {
  return QString("%1/%2").arg(generation).arg(page);
}

int PdfPageThumbnailBuilder::pageOf(const QString& key) {
  const qsizetype slash = key.indexOf('/');
  bool ok = false;
  // "7/12" gives 12; a key without a slash, or with something other than a number after it, gives
  // -1.
  const int page = slash < 0 ? -1 : key.mid(slash + 1).toInt(&ok);
  return ok ? page : -1;
}

std::unique_ptr<Poppler::Document> PdfPageThumbnailBuilder::takeDocument() const {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mIdle.empty()) {
      std::unique_ptr<Poppler::Document> document = std::move(mIdle.back());
      mIdle.pop_back();
      return document;
    }
  }
  std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(mPdf);
  // A locked document still needs its password and cannot be rendered, so it counts as a failed
  // load.
  if (!document || document->isLocked()) return nullptr;
  document->setRenderHint(Poppler::Document::Antialiasing);
  document->setRenderHint(Poppler::Document::TextAntialiasing);
  return document;
}

void PdfPageThumbnailBuilder::giveBack(std::unique_ptr<Poppler::Document> document) const {
  if (!document) return;
  std::lock_guard<std::mutex> lock(mMutex);
  mIdle.push_back(std::move(document));
}

QImage PdfPageThumbnailBuilder::build(const QString& key, int side) const {
  const int pageIndex = pageOf(key);
  if (pageIndex < 0 || side <= 0 || mPdf.isEmpty()) return {};
  std::unique_ptr<Poppler::Document> document = takeDocument();
  if (!document) return {};
  QImage image;
  if (pageIndex < document->numPages()) {
    if (std::unique_ptr<Poppler::Page> page = document->page(pageIndex)) {
      // The page's size already follows its own rotation, as its rendering does.
      const QSizeF points = page->pageSizeF();
      const double longer = std::max(points.width(), points.height());
      if (longer > 0) {
        // A point is 1/72 inch: for a side of 200, a page of 600 x 800 points gets 72 * 200 / 800
        // = 18 dpi and becomes 150 x 200 pixels.
        const double dpi = 72.0 * side / longer;
        image = page->renderToImage(dpi, dpi);
      }
    }
  }
  // Reached for a missing page too, so the loaded document is kept for the next build.
  giveBack(std::move(document));
  return image;
}
