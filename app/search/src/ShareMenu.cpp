/*
 * Offers a set of files for emailing or for opening their folders, and keeps both actions disabled
 * when the set is empty. The two operations also guard against empty input themselves, returning
 * false.
 */
#include "search/ShareMenu.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include "toolkit/FileContextual.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

ShareMenu::ShareMenu(const QStringList& paths, QWidget* parent) : QMenu(parent) {
  setObjectName("shareMenu");
  // The menu deletes itself once closed, so callers must not keep using the pointer afterwards.
  // The paths are copied into both lambdas.
  setAttribute(Qt::WA_DeleteOnClose);
  setAccessibleName(Tr("Share"));
  QAction* email = addAction(Tr("Email…"), this, [paths] { emailFiles(paths); });
  QAction* folders = addAction(Tr("Open Enclosing Folder"), this, [paths] { openEnclosingFolders(paths); });
  email->setEnabled(!paths.isEmpty());
  folders->setEnabled(!paths.isEmpty());
}

bool ShareMenu::emailFiles(const QStringList& paths) {
  if (paths.isEmpty()) return false;
  QStringList arguments;
  for (const QString& path : paths) arguments << "--attach" << path;
  // True means the mail helper was started, not that a message was created or sent.
  return QProcess::startDetached("xdg-email", arguments);
}

bool ShareMenu::openEnclosingFolders(const QStringList& paths) {
  QStringList folders;
  for (const QString& path : paths) {
    const QString folder = QFileInfo(path).absolutePath();
    // Files in the same folder open it once: /a/x, /a/y and /b/z give /a and /b.
    if (!folders.contains(folder)) folders << folder;
  }
  bool opened = !folders.isEmpty();
  // The call stands left of &&, so the remaining folders are still opened after one fails; the
  // result is true only if all succeeded.
  for (const QString& folder : folders) opened = OpenInDefaultApplication(folder) && opened;
  return opened;
}
