/*
 * Looks at the disk anew on each call, so a drive folder that appears later is found without a
 * restart. When both names exist in the home folder, "Google Drive" is taken because it is tried
 * first.
 */
#include "CloudDriveFolder.h"

#include <QDir>
#include <QFileInfo>

namespace CloudDriveFolder {

QString driveFolder() {
  for (const char* name : {"Google Drive", "GoogleDrive"}) {
    const QString candidate = QDir::home().filePath(QString::fromUtf8(name));
    if (QFileInfo(candidate).isDir()) return candidate;
  }
  return QString();
}

QString archiveFolder(bool create) {
  const QString drive = driveFolder();
  if (drive.isEmpty()) return QString();
  const QString folder = (drive + "/Quorval sync").normalized(QString::NormalizationForm_D);
  if (QFileInfo(folder).isDir()) return folder;
  if (create && QDir().mkdir(folder) && QFileInfo(folder).isDir()) return folder;
  return QString();
}

}  // namespace CloudDriveFolder
