/*
 * Prepares a replacement file and puts it in place through Linux file calls, and makes a zip
 * backup through libzip. carryAttributes works on the replacement in a fixed order (mode, owner,
 * extended attributes, tag, dates) and stops at the first failure, which leaves the earlier
 * changes on it. addTag serves both the replacement and the backup. Nothing is kept between calls;
 * a failing system call is reported through errno, turned into text for the caller's `error`.
 */
#include "FileReplacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zip.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>

#include "toolkit/FileTags.h"

namespace FileReplacement {
namespace {
// Call it straight after the failing call, before anything else can change errno.
QString Errno(const QString& what) { return what + ": " + QString::fromLocal8Bit(strerror(errno)); }

bool CopyExtendedAttributes(const QByteArray& from, const QByteArray& to, QString* error) {
  const ssize_t size = llistxattr(from.constData(), nullptr, 0);
  // Size 0 means no attributes and ENOTSUP a file system without them: nothing to carry, so both
  // count as success.
  if (size <= 0) return size == 0 || errno == ENOTSUP;
  QByteArray names(size, Qt::Uninitialized);
  const ssize_t got = llistxattr(from.constData(), names.data(), size_t(names.size()));
  if (got < 0) return (*error = Errno("list attributes"), false);
  // The list holds names that each end in a NUL: "user.a\0user.b\0" splits into "user.a", "user.b"
  // and an empty last piece, which is skipped.
  for (const QByteArray& name : names.left(got).split('\0')) {
    if (name.isEmpty()) continue;
    const ssize_t length = lgetxattr(from.constData(), name.constData(), nullptr, 0);
    QByteArray value(qMax<ssize_t>(length, 0), Qt::Uninitialized);
    const ssize_t read =
        length < 0 ? -1 : lgetxattr(from.constData(), name.constData(), value.data(), size_t(value.size()));
    const bool set = read >= 0 && lsetxattr(to.constData(), name.constData(), value.constData(), size_t(read), 0) == 0;
    // The user's own attributes (tags, comments, the extractor choice) must come along; the
    // system's (ACLs, security labels) follow where this process may set them.
    if (!set && name.startsWith("user.")) return (*error = Errno("attribute " + QString::fromLatin1(name)), false);
  }
  return true;
}
}  // namespace

QString temporaryPathBeside(const QString& path, const QString& extension) {
  const QFileInfo info(path);
  // A long name leaves room for the unique part within the file system's 255 bytes.
  const QString base = info.completeBaseName().left(100);
  // Only the last suffix is cut: "/d/a.b.pdf" with extension "pdf" becomes "/d/.a.b <uuid>.pdf".
  const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
  return info.absoluteDir().filePath("." + base + " " + unique + "." + extension);
}

bool carryAttributes(const QString& original, const QString& replacement, const QString& tag, bool preserveDate,
                     QString* error) {
  const QByteArray from = QFile::encodeName(original), to = QFile::encodeName(replacement);
  struct stat st {};
  if (stat(from.constData(), &st) != 0) return (*error = Errno("stat"), false);
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes
  // 0644.
  if (chmod(to.constData(), st.st_mode & 07777) != 0) return (*error = Errno("chmod"), false);
  // Only the super-user gives a file away; another user's file keeps ours.
  if (chown(to.constData(), st.st_uid, st.st_gid) != 0 && errno != EPERM) return (*error = Errno("chown"), false);
  if (!CopyExtendedAttributes(from, to, error)) return false;
  // The tag follows the attribute copy, so that it joins the original's tags; the other way round,
  // the copied tag attribute would overwrite it.
  if (!tag.isEmpty() && !addTag(replacement, tag)) return (*error = Errno("tag"), false);
  if (preserveDate) {
    // utimensat expects the access time first, then the modification time.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (utimensat(AT_FDCWD, to.constData(), times, 0) != 0) return (*error = Errno("dates"), false);
  }
  return true;
}

std::optional<FileStamp> stampOf(const QString& path) {
  struct stat st {};
  if (stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return FileStamp{st.st_ino, (unsigned long long)st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

bool addTag(const QString& path, const QString& tag) {
  std::optional<QStringList> tags = FileTags::read(path);
  if (!tags) return false;
  // A tag already there counts as success, and the file is not written to.
  if (tags->contains(tag)) return true;
  return FileTags::write(path, *tags << tag);
}

bool moveWithoutReplacing(const QString& from, const QString& to, QString* error) {
  const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
  if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return true;
  // Only these two errors mean that the no-replace rename is unsupported. Others, such as EEXIST
  // for a taken name, end the move here.
  if (errno != EINVAL && errno != ENOSYS) return (*error = Errno("rename"), false);
  // A file system without the no-replace rename: a hard link is refused over an existing name.
  if (link(source.constData(), target.constData()) != 0) return (*error = Errno("link"), false);
  // Until this call both names lead to the same file, so the content is never without a name.
  unlink(source.constData());
  return true;
}

bool zipFile(const QString& path, int level, const QString& tag, QString* error) {
  const QString archivePath = path + ".zip";
  int code = 0;
  zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_EXCL, &code);
  if (!archive)
    return (*error = "backup: " + archivePath + (code == ZIP_ER_EXISTS ? " exists" : " cannot be made"), false);
  // Length -1 means up to the end of the file. libzip reads the data only in zip_close(), so the
  // file must stay in place until then.
  zip_source_t* source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
  const zip_int64_t index =
      source ? zip_file_add(archive, QFileInfo(path).fileName().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
  if (index < 0) {
    // zip_file_add() takes over the source only when it succeeds; after a failure it is still ours
    // to free.
    if (source) zip_source_free(source);
    zip_discard(archive);
    return (*error = "backup: cannot add the file", false);
  }
  zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level));
  // The archive is written to a temporary file and renamed into place as it closes.
  if (zip_close(archive) != 0) {
    *error = QString("backup: ") + zip_strerror(archive);
    // A failed zip_close() leaves the archive handle open, so it has to be released here.
    zip_discard(archive);
    QFile::remove(archivePath);
    return false;
  }
  if (!tag.isEmpty()) addTag(archivePath, tag);
  return true;
}

}  // namespace FileReplacement
