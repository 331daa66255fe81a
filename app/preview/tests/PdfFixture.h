// PDF files made by the tests: pages of words drawn at known places (QPdfWriter at 72 dots
// per inch, so that painter units are the page's points), damaged copies, and the boxes that
// Poppler itself gives for a word on a page.
#pragma once

#include <poppler-qt6.h>

#include <QCryptographicHash>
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

// Writes a PDF with one page per entry (A4 unless `size` says otherwise), each line in
// 12-point Helvetica-like type.
inline bool WritePdf(const QString& path, const QList<QList<Line>>& pages,
                     const QPageSize& size = QPageSize(QPageSize::A4)) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageSize(size);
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

// RC4, for the standard security handler below.
inline QByteArray Rc4(const QByteArray& key, const QByteArray& data) {
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 255;
    std::swap(s[i], s[j]);
  }
  QByteArray out(data.size(), 0);
  for (qsizetype n = 0, i = 0, j = 0; n < data.size(); ++n) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    std::swap(s[i], s[j]);
    out[n] = char(data[n] ^ s[(s[i] + s[j]) & 255]);
  }
  return out;
}

// A PDF written by hand: `objects` numbered from 1 (the first one the catalog), their
// cross-reference table and a trailer with `trailerExtra` after its size and root
// ("/Encrypt 4 0 R").
inline bool WriteObjectsPdf(const QString& path, const QList<QByteArray>& objects,
                            const QByteArray& trailerExtra = QByteArray()) {
  QByteArray out = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (qsizetype i = 0; i < objects.size(); ++i) {
    offsets << out.size();
    out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype offset : offsets) out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailerExtra +
         " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

// A one-page PDF that opens only with the user password "secret" (standard security handler,
// revision 2, 40-bit keys).
inline bool WriteLockedPdf(const QString& path) {
  const QByteArray pad = QByteArray::fromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
  auto padded = [&pad](const QByteArray& password) { return (password + pad).left(32); };
  const QByteArray id = QByteArray::fromHex("0123456789abcdef0123456789abcdef");
  const QByteArray ownerKey = QCryptographicHash::hash(padded("owner"), QCryptographicHash::Md5).left(5);
  const QByteArray o = Rc4(ownerKey, padded("secret"));
  const qint32 permissions = -4;
  QByteArray p(4, 0);
  for (int i = 0; i < 4; ++i) p[i] = char((permissions >> (8 * i)) & 0xff);
  const QByteArray fileKey = QCryptographicHash::hash(padded("secret") + o + p + id, QCryptographicHash::Md5).left(5);
  const QByteArray u = Rc4(fileKey, pad);
  const QList<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
      "<< /Filter /Standard /V 1 /R 2 /O <" + o.toHex() + "> /U <" + u.toHex() + "> /P " +
          QByteArray::number(permissions) + " >>",
  };
  return WriteObjectsPdf(path, objects, "/Encrypt 4 0 R /ID [<" + id.toHex() + "> <" + id.toHex() + ">]");
}

// A PDF of empty pages written by hand, one per entry of `pages` (the rest of each page's
// dictionary: "/MediaBox [0 0 200 100] /Rotate 90"), with `catalogExtra` in its catalog
// (page labels: "/PageLabels << /Nums [0 << /S /r >>] >>").
inline bool WriteBlankPagesPdf(const QString& path, const QList<QByteArray>& pages,
                               const QByteArray& catalogExtra = QByteArray()) {
  QByteArray kids;
  for (qsizetype i = 0; i < pages.size(); ++i) kids += QByteArray::number(i + 3) + " 0 R ";
  QList<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>",
  };
  for (const QByteArray& page : pages) objects << "<< /Type /Page /Parent 2 0 R " + page + " >>";
  return WriteObjectsPdf(path, objects);
}

// Where Poppler finds `word` on page `page` of the file (page points from the top left).
inline QList<QRectF> PopplerBoxesOf(const QString& path, int page, const QString& word) {
  std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
  if (!document) return {};
  std::unique_ptr<Poppler::Page> p = document->page(page);
  return p ? p->search(word, Poppler::Page::IgnoreCase) : QList<QRectF>();
}

}  // namespace pdftest
