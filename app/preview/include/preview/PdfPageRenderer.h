// PdfPageRenderer: renders the pages of one PDF document to images on a thread of its own,
// so that the window never waits for Poppler. The view says which pages it wants (those in
// sight and a few around them) at which resolution and rotation; a newer wish replaces an
// older one, so pages scrolled past are not rendered. Each image comes back to the main thread
// through pageRendered (a queued signal). Owned by the view; its methods are called on the
// main thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QThread>
#include <QVector>

class PdfRenderWorker;

class PdfPageRenderer : public QObject {
  Q_OBJECT
public:
  struct Request {
    int page = 0;
    double dpi = 72.0;  // device pixels per inch
    int rotation = 0;   // degrees clockwise
  };

  explicit PdfPageRenderer(QObject* parent = nullptr);
  ~PdfPageRenderer() override;

  // The document to render from (the file's bytes); forgets the wishes of the previous one.
  void setDocument(const QByteArray& pdf);
  // The pages wanted now, the most urgent first.
  void want(const QVector<Request>& requests);

signals:
  void pageRendered(int page, double dpi, int rotation, const QImage& image);

private:
  QThread mThread;
  PdfRenderWorker* mWorker;
  quint64 mDocumentGeneration = 0;
};
