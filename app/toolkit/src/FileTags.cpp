/*
 * Stores a file's tags as one comma-separated UTF-8 value in an extended attribute. join() and
 * parse() convert between list and value and drop blank names; since the comma separates, join()
 * removes it from within a tag. read() gives an empty list for a file without the attribute and
 * nullopt for other failures.
 */
#include "toolkit/FileTags.h"

#include <QFile>
#include <cerrno>
#include <sys/xattr.h>

namespace {
// Tag lists are short; a value larger than this is damaged and read as none.
constexpr ssize_t kLargestValue = 64 * 1024;
}

QStringList FileTags::parse(const QByteArray& value) {
  QStringList tags;
  for (const QByteArray& part : value.split(',')) {
    const QString name = QString::fromUtf8(part).trimmed();
    if (!name.isEmpty()) tags << name;
  }
  return tags;
}

QByteArray FileTags::join(const QStringList& tags) {
  QByteArrayList parts;
  for (const QString& tag : tags) {
    QString name = tag;
    name.remove(u',');
    name = name.trimmed();
    if (!name.isEmpty()) parts << name.toUtf8();
  }
  return parts.join(',');
}

std::optional<QStringList> FileTags::read(const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  QByteArray buffer(256, Qt::Uninitialized);
  for (;;) {
    // The l variants act on a symbolic link itself, not on its target.
    const ssize_t n = lgetxattr(file.constData(), kAttribute, buffer.data(), size_t(buffer.size()));
    if (n >= 0) return parse(buffer.left(n));
    if (errno == ENODATA) return QStringList();
    if (errno != ERANGE) return std::nullopt;
    const ssize_t needed = lgetxattr(file.constData(), kAttribute, nullptr, 0);
    if (needed < 0 || needed > kLargestValue) return std::nullopt;
    // The loop reads again rather than trusting the size, as the value may have grown between the
    // two calls.
    buffer.resize(needed + 1);
  }
}

bool FileTags::write(const QString& path, const QStringList& tags) {
  const QByteArray file = QFile::encodeName(path);
  const QByteArray value = join(tags);
  // No tags means no attribute; one that was already absent counts as success.
  if (value.isEmpty()) return lremovexattr(file.constData(), kAttribute) == 0 || errno == ENODATA;
  return lsetxattr(file.constData(), kAttribute, value.constData(), size_t(value.size()), 0) == 0;
}
