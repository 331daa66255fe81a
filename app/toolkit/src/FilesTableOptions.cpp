#include "toolkit/FilesTableOptions.h"

#include <QFileInfo>

namespace {
// What the path is, for the drop and open-dialog rules. There are no packages or disk
// images here; an alias is a symbolic link.
struct PathKind {
  bool exists = false, directory = false, package = false, alias = false, diskImage = false;
};

PathKind KindOf(const QString& path) {
  PathKind kind;
  const QFileInfo info(path);
  kind.exists = info.exists();  // follows links
  kind.directory = info.isDir();
  kind.alias = info.isSymLink();
  return kind;
}
}  // namespace

bool FilesTableOptions::acceptsDroppedPath(const QString& path) const {
  const PathKind kind = KindOf(path);
  if (!kind.exists) return false;
  const bool folder = kind.directory && !kind.package;
  return (!kind.alias && !kind.diskImage && !kind.directory && acceptFiles) || (folder && acceptFolders) ||
         (kind.package && acceptPackages) || (kind.alias && acceptAliases) || (kind.diskImage && acceptDiskImages);
}

bool FilesTableOptions::panelShouldEnable(const QString& path) const {
  if (path.isEmpty()) return true;
  if (acceptAliases || acceptDiskImages) {
    const PathKind kind = KindOf(path);
    if (kind.exists && !kind.directory) return (acceptAliases && kind.alias) || (acceptDiskImages && kind.diskImage);
  }
  const QFileInfo info(path);
  if (!info.exists() || !info.isDir()) return false;
  return acceptPackages || !KindOf(path).package;
}

bool FilesTableOptions::choosesFiles() const {
  // A file dialog chooses either files or folders. Links and disk images make it a file
  // chooser only where folders cannot be chosen: a table of folders that also takes links
  // chooses folders (a link to a folder is chosen as one, unresolved).
  return acceptFiles || (!acceptFolders && (acceptAliases || acceptDiskImages));
}
