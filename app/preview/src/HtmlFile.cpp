#include "preview/HtmlFile.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace HtmlFile {
bool isHtmlName(const QString& path) {
  const QString extension = QFileInfo(path).suffix().toLower();
  if (extension == "html" || extension == "htm" || extension == "xhtml") return true;
  // By name only: reading the file to sniff its type is left to the viewer.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  return type.inherits("text/html") || type.inherits("application/xhtml+xml");
}

bool isExistingHtmlFile(const QString& path) {
  if (path.isEmpty() || !isHtmlName(path)) return false;
  const QFileInfo file(path);
  return file.isFile() && file.isReadable();
}
}  // namespace HtmlFile
