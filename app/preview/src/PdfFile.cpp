/*
 * Loads a PDF into a PdfFile whose status tells whether it can be shown. read checks the file and
 * its size and passes the bytes to fromBytes, which collects page sizes, labels and the outline;
 * problem turns the status into a message for the user.
 */
#include "preview/PdfFile.h"

#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "PdfOutlineReader.h"

PdfFile PdfFile::read(const QString& path, qint64 maximumBytes) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || file.size() > maximumBytes) {
    PdfFile missing;
    missing.path = path;
    // A file over maximumBytes ends up here too and counts as unreadable, without having been
    // read.
    missing.status = QFileInfo(path).isFile() ? kUnreadable : kMissing;
    return missing;
  }
  return fromBytes(path, file.readAll());
}

PdfFile PdfFile::fromBytes(const QString& path, const QByteArray& bytes) {
  PdfFile result;
  result.path = path;
  if (bytes.isEmpty()) return result;
  std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
  if (!document) return result;
  if (document->isLocked()) {
    result.status = kLocked;
    return result;
  }
  for (int i = 0; i < document->numPages(); ++i) {
    std::unique_ptr<Poppler::Page> page = document->page(i);
    const QSizeF size = page ? page->pageSizeF() : QSizeF();
    if (size.isEmpty()) return result;  // a page without a size is a damaged page tree
    result.pageSizes << size;
    const QString label = page->label();
    // A page without a label gets its number, counted from 1.
    result.pageLabels << (label.isEmpty() ? QString::number(i + 1) : label);
  }
  if (result.pageSizes.isEmpty()) return result;
  result.outline = PdfOutlineReader::read(*document);
  // Set last: a return from the loop above can leave some page sizes behind, but not this status
  // or the bytes.
  result.status = kReadable;
  result.bytes = bytes;
  return result;
}

QString PdfFile::problem() const {
  switch (status) {
    case kReadable:
      return {};
    case kLocked:
      return QCoreApplication::translate("PreviewController", "This PDF document is locked with a password.");
    case kMissing:
    case kUnreadable:
      break;
  }
  return QCoreApplication::translate("PreviewController",
                                     "This PDF document cannot be shown: it is damaged or unreadable.");
}
