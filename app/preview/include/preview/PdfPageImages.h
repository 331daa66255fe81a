// PdfPageImages: the rendered pages of a PDF viewer. Only the pages in sight and a few around
// them are asked of the renderer's thread (PdfPageRenderer), at the view's scale and turn, and
// kept in a bounded cache; a page too large for the cache at a high zoom is rendered no finer
// and drawn enlarged. Owned by its view. Main thread only.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QTimer>

class MorePDFView;
class PdfPageRenderer;

class PdfPageImages : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kCacheBytes = qint64(96) << 20;      // rendered pages kept
  static constexpr qint64 kPageImageBytes = qint64(32) << 20;  // the most one page's image takes

  explicit PdfPageImages(MorePDFView* view);

  // The document's bytes (empty: none); every image is let go.
  void setDocument(const QByteArray& bytes);
  // Lets every image go (after a turn, the document's images are of the old one).
  void clear();
  // Asks for the pages in sight once the events of now are done.
  void scheduleRendering();
  // The image kept for `page` at the view's turn (possibly of another scale), else null.
  const QImage* image(int page) const;
  // True the first time `page` is drawn with its image at the right scale.
  bool noteShown(int page);
  // Pages rendered and kept.
  int cachedPageCount() const { return mCache.count(); }
  // The bytes of the image kept for `page` (0 when none).
  qint64 renderedBytes(int page) const;
  bool pageIsRendered(int page) const;

signals:
  // A page's image arrived: the view is to be drawn again.
  void pageArrived();

private:
  struct Rendered {
    QImage image;
    double dpi = 0;
    int rotation = 0;
  };

  void requestPages();
  double renderDpi(int page) const;
  void pageRendered(int page, double dpi, int rotation, const QImage& image);

  MorePDFView* mView;
  PdfPageRenderer* mRenderer;
  QCache<int, Rendered> mCache;
  QSet<int> mShownPages;
  QTimer mRenderTimer;
};
