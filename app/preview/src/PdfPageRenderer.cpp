/*
 * Hands page rendering to a worker on a thread of its own and passes the results on. Calls are
 * queued to the worker's event loop and run there in order. setDocument raises a generation number
 * that travels with requests and results, so an image of an earlier document is dropped on
 * arrival.
 */
#include "preview/PdfPageRenderer.h"

#include <QMetaObject>

#include "PdfRenderWorker.h"

PdfPageRenderer::PdfPageRenderer(QObject* parent) : QObject(parent), mWorker(new PdfRenderWorker) {
  mThread.setObjectName("PDF pages");
  mWorker->moveToThread(&mThread);
  // The worker has no parent, as an object with one cannot change threads, so the end of the
  // thread deletes it.
  connect(&mThread, &QThread::finished, mWorker, &QObject::deleteLater);
  connect(mWorker, &PdfRenderWorker::pageRendered, this,
          [this](quint64 generation, int page, double dpi, int rotation, const QImage& image) {
            if (generation == mDocumentGeneration) emit pageRendered(page, dpi, rotation, image);
          });
  mThread.start();
}

PdfPageRenderer::~PdfPageRenderer() {
  mThread.quit();
  mThread.wait();  // the page being rendered, at most
}

void PdfPageRenderer::setDocument(const QByteArray& pdf) {
  const quint64 generation = ++mDocumentGeneration;
  QMetaObject::invokeMethod(mWorker, [worker = mWorker, generation, pdf] { worker->setDocument(generation, pdf); });
}

void PdfPageRenderer::want(const QVector<Request>& requests) {
  const quint64 generation = mDocumentGeneration;
  QMetaObject::invokeMethod(mWorker, [worker = mWorker, generation, requests] { worker->want(generation, requests); });
}
