/*
 * Recognises link files and extracts their target. A ".url" file counts by its name alone, while a
 * ".desktop" file is also read and must have the type "Link". urlOf returns an empty URL unless
 * the text is a valid http, https or file address.
 */
#include "preview/LinkFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace LinkFile {
namespace {
constexpr qint64 kMaxBytes = 64 * 1024;  // a link file is a few lines

// The value of `key` in `group` of a key file ("" when absent).
QString KeyFileValue(const QString& path, const QString& group, const QString& key) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QStringList lines = QString::fromUtf8(file.read(kMaxBytes)).split('\n');
  bool inGroup = false;
  for (QString line : lines) {
    line = line.trimmed();
    if (line.startsWith('[')) {
      // Any other group header ends the group, so an equal key further down is not taken.
      inGroup = line.compare("[" + group + "]", Qt::CaseInsensitive) == 0;
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    // Only the first equals sign splits the line, so "URL=x?a=b" gives "x?a=b". The first matching
    // key wins.
    if (inGroup && equals > 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
      return line.mid(equals + 1).trimmed();
  }
  return {};
}

bool IsDesktopEntry(const QString& path) {
  return QFileInfo(path).suffix().compare("desktop", Qt::CaseInsensitive) == 0;
}
}  // namespace

bool isLinkName(const QString& path) {
  const QString extension = QFileInfo(path).suffix().toLower();
  if (extension == "url") return true;
  return IsDesktopEntry(path) && KeyFileValue(path, "Desktop Entry", "Type") == "Link";
}

QUrl urlOf(const QString& path) {
  const QString text =
      IsDesktopEntry(path) ? KeyFileValue(path, "Desktop Entry", "URL") : KeyFileValue(path, "InternetShortcut", "URL");
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || !(scheme == "http" || scheme == "https" || scheme == "file")) return {};
  return url;
}
}  // namespace LinkFile
