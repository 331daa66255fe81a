// FileReplacement: how a rewritten file takes the place of the user's file: a hidden
// temporary name beside it, the original's attributes carried over, the tag added, the move
// that never replaces a file, and the zip backup. Safe for concurrent access (no state).
#pragma once

#include <QString>
#include <optional>

namespace FileReplacement {
// ".<name without extension> <unique>.<extension>" in the folder of `path`: same file
// system (the final rename is atomic), hidden from file managers and indexers.
QString temporaryPathBeside(const QString& path, const QString& extension);
// Gives `replacement` the mode, owner (where allowed) and extended attributes of `original`,
// adds `tag` (when not empty) to its tags and, with `preserveDate`, the original's access and
// modification dates. False (and `error`) when one of them cannot be set.
bool carryAttributes(const QString& original, const QString& replacement, const QString& tag, bool preserveDate,
                     QString* error);
// What tells that a file changed: its inode, size and modification time.
struct FileStamp {
  unsigned long long inode = 0, size = 0;
  long long seconds = 0, nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of `path` (links followed); nullopt when it is gone.
std::optional<FileStamp> stampOf(const QString& path);
// Adds `tag` to the tags ("user.xdg.tags") of `path` when it is not among them.
bool addTag(const QString& path, const QString& tag);
// Moves `from` to `to` when nothing is at `to`; never replaces a file.
bool moveWithoutReplacing(const QString& from, const QString& to, QString* error);
// Zips `path` into "<path>.zip" with deflate `level`, tagged with `tag` (when not empty);
// false when that archive exists already or cannot be written whole.
bool zipFile(const QString& path, int level, const QString& tag, QString* error);
}  // namespace FileReplacement
