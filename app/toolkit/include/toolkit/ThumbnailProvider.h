// ThumbnailProvider: thumbnails of files, made off the main thread. A request is answered
// once, on the main thread, by thumbnailReady with the path it was asked for, so that a
// caller that has moved on to another file drops the answer by comparing paths.
//
// Where a thumbnail comes from, in this order: the freedesktop thumbnail cache
// (FreedesktopThumbnails) when its entry is as recent as the file; else the image itself
// (QImageReader) or the first page of a PDF document (Poppler), both in this process; else the
// desktop's thumbnailer for its type (Thumbnailers); else the first page of the document laid
// out as a PDF by the installed ThumbnailDocumentConverter (office files); else the icon of the
// file's content type
// (made on the main thread, where icons live). Owned by its parent; main thread only, except
// makeThumbnail, which any thread may call.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

// Lays out documents no reader here draws (office files) as a PDF whose first page becomes
// their thumbnail. Called on generation threads: implementations are safe for concurrent use.
class ThumbnailDocumentConverter {
public:
  virtual ~ThumbnailDocumentConverter() = default;
  virtual bool converts(const QString& mimeType) const = 0;
  // The PDF's bytes; empty when the document could not be laid out.
  virtual QByteArray pdfOf(const QString& path, const QString& mimeType) const = 0;
};

class ThumbnailProvider : public QObject {
  Q_OBJECT
public:
  explicit ThumbnailProvider(QObject* parent = nullptr);

  // Starts a thumbnail of `path` whose longer side is at most `side` pixels (a smaller image
  // keeps its own size). Earlier requests are not cancelled: each is answered.
  void requestThumbnail(const QString& path, int side);

  // The thumbnail from the cache, else generateThumbnail; null when the file has none.
  static QImage makeThumbnail(const QString& path, int side);
  // The thumbnail made from the file itself, the cache left aside; null when none is made.
  static QImage generateThumbnail(const QString& path, int side);
  // The process-wide converter of office documents (none by default); any thread.
  static void setDocumentConverter(std::shared_ptr<const ThumbnailDocumentConverter> converter);
  // The cache entry of `path` in one size folder ("large", "x-large"), whether or not it exists.
  static QString cachedThumbnailPath(const QString& path, const QString& sizeFolder);
  // The icon of the file's content type, at most `side` pixels (main thread only).
  static QImage contentTypeIcon(const QString& path, int side);

Q_SIGNALS:
  // `isIcon`: no thumbnail could be made and `image` is the content type's icon.
  void thumbnailReady(const QString& path, const QImage& image, bool isIcon);
};
