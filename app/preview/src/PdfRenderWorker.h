// PdfRenderWorker: the thread side of PdfPageRenderer. It holds its own Poppler document and
// renders the wished pages one per pass of its thread's event loop, so that a newer wish,
// queued meanwhile, replaces the rest of an older one. Lives on the renderer's thread.
#pragma once

#include <QObject>
#include <memory>

#include "preview/PdfPageRenderer.h"

namespace Poppler {
class Document;
}

class PdfRenderWorker : public QObject {
  Q_OBJECT
public:
  PdfRenderWorker();
  ~PdfRenderWorker() override;

public slots:
  void setDocument(quint64 generation, const QByteArray& pdf);
  void want(quint64 generation, const QVector<PdfPageRenderer::Request>& requests);

signals:
  void pageRendered(quint64 generation, int page, double dpi, int rotation, const QImage& image);

private:
  void renderNext();

  std::unique_ptr<Poppler::Document> mDocument;
  quint64 mGeneration = 0;
  QVector<PdfPageRenderer::Request> mWanted;
  bool mScheduled = false;
};
