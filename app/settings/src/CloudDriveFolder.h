// CloudDriveFolder: the archive folder inside the folder a Google Drive client keeps in sync
// on this computer, for the archive action that saves there. Linux has no official client:
// the folders the common ones keep are looked for ("Google Drive" and "GoogleDrive" in the
// home folder: google-drive-ocamlfuse, Insync's and rclone's usual mount points). Main thread.
#pragma once

#include <QString>

namespace CloudDriveFolder {
// The synced folder, or empty when none exists.
QString driveFolder();
// "<drive folder>/Quorval sync" (decomposed, as the drive clients store names); with `create`
// made when missing (its parent is never made). Empty when there is no drive folder, or the
// archive folder is not there and could not be made.
QString archiveFolder(bool create);
}  // namespace CloudDriveFolder
