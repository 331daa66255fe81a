/*
 * Puts a doctype before a page's HTML and saves it through QSaveFile, which replaces an existing
 * target only on commit.
 */
#include "WebPageExport.h"

#include <QSaveFile>

namespace WebPageExport {
QByteArray htmlForExport(const QString& outerHtml) { return "<!DOCTYPE html>\n" + outerHtml.toUtf8(); }

bool write(const QString& path, const QString& outerHtml) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(htmlForExport(outerHtml));
  // commit fails after a failed write too, so the write's own result needs no test.
  return file.commit();
}
}  // namespace WebPageExport
