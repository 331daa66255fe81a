// FilesTableOptions: what a FilesTable lets the user do and which paths it takes (editing,
// files, folders, packages, links, disk images, duplicates, local or typed server paths),
// and the rules that follow from them for drops and the open dialog. A value: a table is
// given a whole set at once (FilesTable::setOptions).
#pragma once

#include <QString>

struct FilesTableOptions {
  bool editable = true;
  bool acceptFiles = false, acceptFolders = true, acceptPackages = true, acceptAliases = false,
       acceptDiskImages = false;
  bool usePreviewForIcons = false;
  bool allowsDuplicates = false;
  // Local paths (true) or paths on a server, typed by the user (false).
  bool localFilesystem = true;

  // Whether dropped files are taken at all.
  bool acceptsDrops() const { return localFilesystem && editable; }
  // Whether an existing dropped `path` qualifies as a row.
  bool acceptsDroppedPath(const QString& path) const;
  // Whether the open dialog lets `path` be chosen (aliases or disk images accepted).
  bool panelShouldEnable(const QString& path) const;
  // Whether the open dialog chooses files rather than folders.
  bool choosesFiles() const;
};
