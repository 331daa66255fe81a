/*
 * Turns a file into a thumbnail, trying the cheap sources before the slow ones: the stored
 * thumbnail, Qt's or Poppler's own decoding, an installed thumbnailer, and last a conversion to
 * PDF. requestThumbnail does this on a worker thread and answers by signal, with a content-type
 * icon when no image came out. The document converter is shared by all threads and is reached
 * through a lock.
 */
#include "toolkit/ThumbnailProvider.h"

#include "toolkit/FreedesktopThumbnails.h"
#include "toolkit/Thumbnailers.h"

#include <poppler-qt6.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>
#include <mutex>

namespace {
std::mutex sConverterLock;
std::shared_ptr<const ThumbnailDocumentConverter> sConverter;

// Returns a copy of the shared pointer, so the lock is not held during a conversion, and a
// converter replaced meanwhile lives until its last user is done.
std::shared_ptr<const ThumbnailDocumentConverter> Converter() {
  const std::lock_guard<std::mutex> lock(sConverterLock);
  return sConverter;
}

QImage Scaled(const QImage& image, int side) {
  // Shrinks but does not enlarge: at side 100, a 400 by 200 image becomes 100 by 50, and a 64 by
  // 64 one is returned as it is.
  if (image.isNull() || (image.width() <= side && image.height() <= side)) return image;
  return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage FromImageFile(const QString& path, int side) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  // This is the size before any rotation is applied, which does no harm because the target box is
  // square. If the format gives no size, the image is decoded whole and Scaled shrinks it
  // afterwards.
  const QSize size = reader.size();
  // Large photos are decoded at the size wanted, not decoded whole and then shrunk.
  if (size.isValid() && (size.width() > side || size.height() > side))
    reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
  return Scaled(reader.read(), side);
}

bool IsPdf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

// Takes over the document. One that is missing, locked or without pages gives a null image, which
// callers read as not drawable.
QImage FromPdf(std::unique_ptr<Poppler::Document> document, int side) {
  if (!document || document->isLocked() || document->numPages() < 1) return {};
  std::unique_ptr<Poppler::Page> page = document->page(0);
  if (!page) return {};
  const QSizeF points = page->pageSizeF();
  const double longer = std::max(points.width(), points.height());
  if (longer <= 0) return {};
  document->setRenderHint(Poppler::Document::Antialiasing);
  document->setRenderHint(Poppler::Document::TextAntialiasing);
  // A point is 1/72 inch, so this makes the longer edge come out at side pixels: 792 points at
  // side 256 needs about 23.3 dpi. Scaled then trims a pixel gained by rounding.
  const double dpi = side * 72.0 / longer;
  return Scaled(page->renderToImage(dpi, dpi), side);
}
}  // namespace

ThumbnailProvider::ThumbnailProvider(QObject* parent) : QObject(parent) {}

QString ThumbnailProvider::cachedThumbnailPath(const QString& path, const QString& sizeFolder) {
  return FreedesktopThumbnails::entryPath(path, sizeFolder);
}

void ThumbnailProvider::setDocumentConverter(std::shared_ptr<const ThumbnailDocumentConverter> converter) {
  const std::lock_guard<std::mutex> lock(sConverterLock);
  sConverter = std::move(converter);
}

QImage ThumbnailProvider::makeThumbnail(const QString& path, int side) {
  if (path.isEmpty() || side <= 0 || !QFileInfo(path).isFile()) return {};
  const QImage image = FreedesktopThumbnails::read(path, side);
  return image.isNull() ? generateThumbnail(path, side) : image;
}

// Skips the stored thumbnail and makes a new one. A file recognised by its content as a PDF or
// image is settled there, even if the result is null; the later steps are for the rest.
QImage ThumbnailProvider::generateThumbnail(const QString& path, int side) {
  if (path.isEmpty() || side <= 0 || !QFileInfo(path).isFile()) return {};
  QImage image;
  // By content first: a file's name may say nothing, and the MIME database may be missing.
  if (IsPdf(path)) return FromPdf(Poppler::Document::load(path), side);
  if (!QImageReader::imageFormat(path).isEmpty()) return FromImageFile(path, side);
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
  if (type.inherits(QStringLiteral("application/pdf"))) return FromPdf(Poppler::Document::load(path), side);
  // An image type that Qt cannot decode falls through to the thumbnailers instead of ending here.
  if (type.name().startsWith(QLatin1String("image/"))) {
    image = FromImageFile(path, side);
    if (!image.isNull()) return image;
  }
  // A type we cannot draw: the desktop's thumbnailer for it, if one is installed; else the first
  // page of the document laid out as a PDF (office files), the slowest way, so the last.
  image = Thumbnailers::thumbnail(path, type.name(), side);
  if (!image.isNull()) return image;
  // Holding this copy keeps the converter alive through the slow pdfOf call.
  const std::shared_ptr<const ThumbnailDocumentConverter> converter = Converter();
  if (!converter || !converter->converts(type.name())) return {};
  const QByteArray pdf = converter->pdfOf(path, type.name());
  return pdf.isEmpty() ? QImage() : FromPdf(Poppler::Document::loadFromData(pdf), side);
}

// Goes by the file name without reading the content. It uses QPixmap and the application style, so
// it belongs on the GUI thread, not in the worker.
QImage ThumbnailProvider::contentTypeIcon(const QString& path, int side) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull())
    icon = QApplication::style()->standardIcon(QFileInfo(path).isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
  return icon.pixmap(QSize(side, side)).toImage();
}

void ThumbnailProvider::requestThumbnail(const QString& path, int side) {
  auto* watcher = new QFutureWatcher<QImage>(this);
  // Connected before the future is set, so a job that ends at once is still noticed.
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, path, side] {
    const QImage image = watcher->result();
    watcher->deleteLater();
    if (!image.isNull()) {
      Q_EMIT thumbnailReady(path, image, false);
    } else {
      // Content-type icons are drawn small: a 512-pixel icon says no more than a 128-pixel one.
      Q_EMIT thumbnailReady(path, contentTypeIcon(path, std::min(side, 128)), true);
    }
  });
  // The job captures copies and not the provider, which may be destroyed while it runs; the
  // watcher then goes too and no signal is sent.
  watcher->setFuture(QtConcurrent::run([path, side] { return makeThumbnail(path, side); }));
}
