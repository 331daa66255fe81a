/*
 * Replaces the path of an .eml file below a Thunderbird folder with that of a temporary copy whose
 * CR LF line ends are plain line feeds. A message without CR LF keeps its own path, as does one
 * that cannot be opened or copied, so the caller gets a path back either way.
 */
#include "preview/ThunderbirdCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include "bedrock/CFileSpec.h"

namespace ThunderbirdCopy {
namespace {
constexpr qint64 kMaxBytes = qint64(256) << 20;  // a larger message is read as it is
QMutex sLock;
bool sEmptied = false;  // the folder was emptied in this run
}  // namespace

QString folder() {
  try {
    return QString::fromStdString(CFileSpec::GetContainerPath(CBasicFileSpec::kTemporaryFolder)) + "/Thunderbird eml";
  } catch (...) {
    return {};
  }
}

QString fixThunderbirdEmlToTempFolder(const QString& path) {
  if (QFileInfo(path).suffix() != "eml" || !path.contains("/thunderbird/", Qt::CaseInsensitive)) return path;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) return path;
  QByteArray bytes = file.readAll();
  if (!bytes.contains("\r\n")) return path;
  bytes.replace("\r\n", "\n");
  const QString copies = folder();
  if (copies.isEmpty()) return path;
  // Held until the return, so that no thread empties the folder or tests for a copy while another
  // is writing one. Reading and converting stay outside the lock.
  QMutexLocker locker(&sLock);
  if (!sEmptied) {
    QDir(copies).removeRecursively();  // copies of an earlier run go
    sEmptied = true;
  }
  QDir().mkpath(copies);
  // The hash covers the whole path, which keeps messages of the same file name in different
  // folders apart.
  const QString name =
      QString("thunderbird-%1.eml")
          .arg(QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex()));
  const QString copy = copies + "/" + name;
  if (QFileInfo::exists(copy)) return copy;
  QFile out(copy);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
    // A partial copy must go, or the exists test above would hand it out on the next call.
    out.remove();
    return path;
  }
  return copy;
}
}  // namespace ThunderbirdCopy
