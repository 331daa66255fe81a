// A PDF written byte by byte with an outline, which QPdfWriter cannot make: three US Letter
// pages, each with one line of text near its top, and the outline "Chapter One" (page 1) with
// its child "Section One" (page 2), then "Chapter Two" (page 3); each destination at the
// page's top.
#pragma once

#include <QString>
#include <QStringList>

#include "PdfFixture.h"

namespace outlinetest {
inline bool WriteOutlinedPdf(const QString& path, const QStringList& pageTexts) {
  QStringList objects;  // object n is objects[n - 1]
  objects << "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /PageMode /UseOutlines >>"
          << "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>";
  for (int i = 0; i < 3; ++i)
    objects << QString(
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %1 0 R "
                   "/Resources << /Font << /F1 9 0 R >> >> >>")
                   .arg(6 + i);
  for (int i = 0; i < 3; ++i) {
    const QString stream = QString("BT /F1 14 Tf 72 700 Td (%1) Tj ET").arg(pageTexts.value(i));
    objects << QString("<< /Length %1 >>\nstream\n%2\nendstream").arg(stream.size()).arg(stream);
  }
  objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
          << "<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 3 >>"
          << "<< /Title (Chapter One) /Parent 10 0 R /Next 12 0 R /First 13 0 R /Last 13 0 R /Count 1 "
             "/Dest [3 0 R /XYZ 0 792 0] >>"
          << "<< /Title (Chapter Two) /Parent 10 0 R /Prev 11 0 R /Dest [5 0 R /XYZ 0 792 0] >>"
          << "<< /Title (Section One) /Parent 11 0 R /Dest [4 0 R /XYZ 0 792 0] >>";
  QList<QByteArray> bytes;
  for (const QString& object : objects) bytes << object.toLatin1();
  return pdftest::WriteObjectsPdf(path, bytes);
}
}  // namespace outlinetest
