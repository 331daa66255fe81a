// Scanned documents made by the tests: lines of text rendered into a picture at 200 dots per
// inch, saved as an image file or wrapped as a PDF page that holds only that picture (no text
// a PDF reader could find), optionally after a page of real text.
#pragma once

#include <poppler-qt6.h>

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

namespace scantest {

constexpr int kDpi = 200;

// A US-letter-wide strip of paper with each line in large black type.
inline QImage ScannedPicture(const QStringList& lines) {
  QImage picture(int(8.5 * kDpi), 300 + 140 * int(lines.size()), QImage::Format_RGB32);
  picture.setDotsPerMeterX(int(kDpi / 0.0254));
  picture.setDotsPerMeterY(int(kDpi / 0.0254));
  picture.fill(Qt::white);
  QPainter painter(&picture);
  QFont font("DejaVu Serif");
  font.setPixelSize(64);
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (int i = 0; i < lines.size(); ++i) painter.drawText(QPointF(120, 200 + 140 * i), lines[i]);
  painter.end();
  return picture;
}

// A PDF whose pages are, in order: a page of real text when `textPage` is not empty, then the
// scanned picture of `lines` drawn as an image alone.
inline bool WriteScannedPdf(const QString& path, const QStringList& lines, const QString& textPage = QString()) {
  const QImage picture = ScannedPicture(lines);
  QPdfWriter writer(path);
  writer.setResolution(kDpi);
  writer.setPageSize(QPageSize(QSizeF(8.5, picture.height() / double(kDpi)), QPageSize::Inch));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  if (!textPage.isEmpty()) {
    QFont font("DejaVu Sans");
    font.setPixelSize(40);
    painter.setFont(font);
    painter.drawText(QPointF(120, 200), textPage);
    writer.newPage();
  }
  painter.drawImage(QPointF(0, 0), picture);
  return painter.end();
}

inline bool WriteScannedImage(const QString& path, const QStringList& lines) {
  return ScannedPicture(lines).save(path, nullptr, 95);
}

// The text Poppler finds on every page of a PDF, joined; empty when it does not open.
inline QString PdfText(const QString& path) {
  std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
  if (!document) return QString();
  QString text;
  for (int i = 0; i < document->numPages(); ++i) text += document->page(i)->text(QRectF()) + "\n";
  return text;
}

inline QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace scantest
