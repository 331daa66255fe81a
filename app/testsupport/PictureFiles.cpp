/*
 * Writes sample pictures and PDFs for tests. The picture writers fill an image in memory and share
 * Saved(), while the PDF is painted straight into its file; a failure at any step gives an empty
 * path.
 */
#include "qtestsupport/PictureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace qtestsupport {
namespace {
QImage Filled(QSize size, const QColor& colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

QString Saved(const QImage& image, const QString& path, const char* format, int quality = -1) {
  return QDir().mkpath(QFileInfo(path).path()) && image.save(path, format, quality) ? path : QString();
}
}  // namespace

QString WritePng(const QString& path, QSize size, const QColor& colour) {
  return Saved(Filled(size, colour), path, "PNG");
}

QString WriteJpeg(const QString& path, QSize size, const QColor& colour, const QRect& mark) {
  QImage image = Filled(size, colour);
  // The temporary painter ends with this statement, so the image is free again before it is saved.
  QPainter(&image).fillRect(mark, Qt::white);
  return Saved(image, path, "JPG", 85);
}

QString WriteA4Pdf(const QString& path, double paintedShare, const QStringList& lines) {
  if (!QDir().mkpath(QFileInfo(path).path())) return QString();
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter;
  if (!painter.begin(&writer)) return QString();
  // Sizes are in the writer's device units: a share of 0.25 fills the top quarter.
  painter.fillRect(QRect(0, 0, writer.width(), int(writer.height() * paintedShare)), Qt::darkBlue);
  painter.setFont(QFont("DejaVu Sans", 11));
  for (qsizetype line = 0; line < lines.size(); ++line) painter.drawText(400, int(400 + line * 250), lines[line]);
  // Ending the painter completes the document, so the path is given only after that succeeds.
  return painter.end() ? path : QString();
}

}  // namespace qtestsupport
