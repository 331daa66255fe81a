// PdfFile: a PDF file read for the preview: its bytes and the size of each page, or why it
// cannot be shown (damaged, not a PDF, locked with a password). Reading is slow (the disk and
// Poppler): read() runs on a worker thread, never on the main thread. A plain value.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

#include "preview/PdfOutline.h"

struct PdfFile {
  enum Status { kReadable, kMissing, kUnreadable, kLocked };

  QString path;
  Status status = kUnreadable;
  QByteArray bytes;
  QVector<QSizeF> pageSizes;  // in points, as the page's own rotation turns it
  QStringList pageLabels;     // each page's printed label ("iv", "12"), else its number
  PdfOutline outline;         // its table of contents, empty when it has none

  // Reads the file at `path` (at most `maximumBytes` of it: a larger file is not shown).
  static PdfFile read(const QString& path, qint64 maximumBytes = kMaximumBytes);
  // The same from bytes already in memory.
  static PdfFile fromBytes(const QString& path, const QByteArray& bytes);
  // The message the pane shows instead of a document that cannot be read; empty when readable.
  QString problem() const;

  static constexpr qint64 kMaximumBytes = qint64(1) << 30;
};
