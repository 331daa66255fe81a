/*
 * Renders PDF pages to images through Poppler, one request per pass of the event loop. The
 * generation given to setDocument decides which later calls to want are accepted, and an accepted
 * call replaces the waiting list whole. renderNext serves the front request and queues itself
 * again while others wait, so calls queued in between get their turn.
 */
#include "PdfRenderWorker.h"

#include <poppler-qt6.h>

#include <QMetaObject>

PdfRenderWorker::PdfRenderWorker() = default;
PdfRenderWorker::~PdfRenderWorker() = default;

void PdfRenderWorker::setDocument(quint64 generation, const QByteArray& pdf) {
  mGeneration = generation;
  mWanted.clear();
  mDocument.reset();
  if (!pdf.isEmpty()) mDocument = Poppler::Document::loadFromData(pdf);
  if (mDocument && mDocument->isLocked()) mDocument.reset();
  if (mDocument) {
    mDocument->setRenderHint(Poppler::Document::Antialiasing);
    mDocument->setRenderHint(Poppler::Document::TextAntialiasing);
  }
}

void PdfRenderWorker::want(quint64 generation, const QVector<PdfPageRenderer::Request>& requests) {
  // Page numbers wished for another document would not fit the one held now.
  if (generation != mGeneration) return;
  mWanted = requests;
  // With a pass already queued, the new list is simply picked up by it; mScheduled keeps a second
  // pass from being queued.
  if (mScheduled || mWanted.isEmpty()) return;
  mScheduled = true;
  QMetaObject::invokeMethod(this, &PdfRenderWorker::renderNext, Qt::QueuedConnection);
}

void PdfRenderWorker::renderNext() {
  mScheduled = false;
  if (mWanted.isEmpty()) return;
  const PdfPageRenderer::Request request = mWanted.takeFirst();
  QImage image;
  if (mDocument && request.page >= 0 && request.page < mDocument->numPages()) {
    if (std::unique_ptr<Poppler::Page> page = mDocument->page(request.page)) {
      // Degrees become quarter turns: 270 / 90 = 3, and 450 / 90 = 5, which wraps to 1.
      const auto rotation = Poppler::Page::Rotation((request.rotation / 90) % 4);
      image = page->renderToImage(request.dpi, request.dpi, -1, -1, -1, -1, rotation);
    }
  }
  // Sent even when nothing could be rendered, with a null image, so that each request taken off
  // the list gets an answer.
  emit pageRendered(mGeneration, request.page, request.dpi, request.rotation, image);
  if (!mWanted.isEmpty()) {
    mScheduled = true;
    QMetaObject::invokeMethod(this, &PdfRenderWorker::renderNext, Qt::QueuedConnection);
  }
}
