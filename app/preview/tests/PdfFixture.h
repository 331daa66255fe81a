// PDF files made by the tests: pages of words drawn at known places (QPdfWriter at 72 dots
// per inch, so that painter units are the page's points), damaged copies, and the boxes that
// Poppler itself gives for a word on a page.
#pragma once

#include <poppler-qt6.h>

#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QString>

namespace pdftest {

// One line of text drawn with its baseline's left end at `at` (page points from the top left).
struct Line {
  QPointF at;
  QString text;
};

// Writes a PDF with one page per entry (A4), each line in 12-point Helvetica-like type.
inline bool WritePdf(const QString& path, const QList<QList<Line>>& pages) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  painter.setFont(font);
  for (qsizetype i = 0; i < pages.size(); ++i) {
    if (i > 0) writer.newPage();
    for (const Line& line : pages[i]) painter.drawText(line.at, line.text);
  }
  return painter.end();
}

// The first `bytes` bytes of `source`, written to `path`.
inline bool WriteTruncatedCopy(const QString& source, const QString& path, qint64 bytes) {
  QFile in(source), out(path);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
  return out.write(in.read(bytes)) == std::min(bytes, in.size());
}

// Where Poppler finds `word` on page `page` of the file (page points from the top left).
inline QList<QRectF> PopplerBoxesOf(const QString& path, int page, const QString& word) {
  std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
  if (!document) return {};
  std::unique_ptr<Poppler::Page> p = document->page(page);
  return p ? p->search(word, Poppler::Page::IgnoreCase) : QList<QRectF>();
}

}  // namespace pdftest
