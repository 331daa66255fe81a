/*
 * Copies a file in pieces of 1 MiB through a QSaveFile, so the target keeps its old content until
 * commit() puts the finished copy in its place. copyFile runs the same routine on Qt's global
 * thread pool and hands its result over through the future.
 */
#include "preview/DocumentCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent>

namespace {
constexpr qint64 kChunk = 1 << 20;
}

namespace DocumentCopy {
bool copyFileNow(const QString& source, const QString& target) {
  if (source.isEmpty() || target.isEmpty()) return false;
  // The same file: nothing to write (opening the target would empty it first).
  if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath()) return QFileInfo::exists(source);
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) return false;
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(kChunk);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
      // After cancelWriting(), commit() below returns false, and the target stays as it was.
      out.cancelWriting();
      break;
    }
    if (out.write(chunk) != chunk.size()) {
      out.cancelWriting();
      break;
    }
  }
  if (!out.commit()) return false;
  QFile::setPermissions(target, in.permissions());
  return true;
}

QFuture<bool> copyFile(const QString& source, const QString& target) {
  return QtConcurrent::run([source, target] { return copyFileNow(source, target); });
}
}  // namespace DocumentCopy
