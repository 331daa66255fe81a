/*
 * Reads and writes thumbnails in the desktop's shared cache, one folder per size. An entry's name
 * is the MD5 of the file's URI, and its PNG text holds that URI and the modification time. Writing
 * stores both, and reading compares them to reject an entry that is stale or belongs to another
 * file. Both directions must therefore build the URI, time and path through the same helpers.
 */
#include "toolkit/FreedesktopThumbnails.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>
#include <QUrl>
#include <array>
#include <cstdio>
#include <utility>

namespace {
constexpr std::array<std::pair<const char*, int>, 4> kFolders{
    {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}}};

QString FileUri(const QString& path) { return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()); }

QString CacheRoot() {
  const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
  return (xdg.isEmpty() ? QDir::homePath() + "/.cache" : QString::fromLocal8Bit(xdg)) + "/thumbnails";
}

QString MTime(const QFileInfo& info) { return QString::number(info.lastModified().toSecsSinceEpoch()); }

// Shrinks but never enlarges: 4000x3000 at side 256 becomes 256x192, while 100x80 is returned as
// it is.
QImage Scaled(const QImage& image, int side) {
  if (image.isNull() || (image.width() <= side && image.height() <= side)) return image;
  return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
}  // namespace

namespace FreedesktopThumbnails {
// Picks the first folder that holds the side, so the table must stay in ascending order: 200 gives
// "large", and 2000 falls back to "xx-large".
QString folderForSide(int side) {
  for (const auto& [name, folderSide] : kFolders)
    if (side <= folderSide) return QString::fromLatin1(name);
  return QString::fromLatin1(kFolders.back().first);
}

int folderSide(const QString& folder) {
  for (const auto& [name, side] : kFolders)
    if (folder == QLatin1String(name)) return side;
  return 0;
}

QString entryPath(const QString& path, const QString& folder) {
  const QByteArray md5 = QCryptographicHash::hash(FileUri(path).toUtf8(), QCryptographicHash::Md5).toHex();
  return CacheRoot() + "/" + folder + "/" + QString::fromLatin1(md5) + ".png";
}

QImage read(const QString& path, int side) {
  const QFileInfo info(path);
  if (!info.isFile()) return {};
  const QString mtime = MTime(info);
  const QString uri = FileUri(path);
  // A smaller folder's entry would be drawn enlarged: only folders that hold the side asked for.
  for (const auto& [name, folderSide] : kFolders) {
    // The largest folder is tried even when it is too small, because write puts oversized requests
    // there.
    if (folderSide < side && name != kFolders.back().first) continue;
    QImageReader reader(entryPath(path, QString::fromLatin1(name)));
    if (!reader.canRead()) continue;
    // A PNG's text may follow its pixels: the entry is read whole before it is judged.
    const QImage image = reader.read();
    if (image.isNull() || image.text("Thumb::MTime") != mtime) continue;
    const QString entryUri = image.text("Thumb::URI");
    // An entry without a URI is accepted on its modification time alone.
    if (!entryUri.isEmpty() && entryUri != uri) continue;
    return Scaled(image, side);
  }
  return {};
}

bool write(const QString& path, const QImage& image, int side) {
  const QFileInfo info(path);
  if (image.isNull() || side <= 0 || !info.isFile()) return false;
  // Thumbnails of the cache's own entries would feed on themselves.
  if (info.absoluteFilePath().startsWith(CacheRoot() + "/")) return false;
  const QString folder = folderForSide(side);
  const QString folderPath = CacheRoot() + "/" + folder;
  if (!QDir().mkpath(folderPath)) return false;
  QFile::setPermissions(CacheRoot(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // Scaled to the folder's side rather than the one asked for, so a request for 200 may store 256
  // and serve later requests up to that size.
  QImage entry = Scaled(image, folderSide(folder));
  entry.setText("Thumb::URI", FileUri(path));
  entry.setText("Thumb::MTime", MTime(info));
  entry.setText("Thumb::Size", QString::number(info.size()));
  entry.setText("Software", "Quorval");
  // QTemporaryFile makes its file 0600 in the entry's own folder, so the rename stays on one
  // file system and replaces an older entry in one step.
  QTemporaryFile temporary(folderPath + "/.quorval-XXXXXX.png");
  // The flush gets buffered bytes into the file before the rename makes it visible to readers.
  if (!temporary.open() || !entry.save(&temporary, "PNG") || !temporary.flush()) return false;
  const QString target = entryPath(path, folder);
  if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
    return false;
  // The file now bears the entry's name, so the temporary object must not remove anything; on the
  // earlier returns it still deletes its file.
  temporary.setAutoRemove(false);
  return true;
}
}  // namespace FreedesktopThumbnails
