// SettingPaneCollection: the archive and upload tab.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include "IndexLogsWindow.h"
#include "CloudDriveFolder.h"
#include "TaggedPopup.h"
#include "searchcenter/QVCollections.h"
#include "settings/GenericPathControl.h"
#include "settings/IndexLogFiles.h"
#include "settings/SettingPaneCollection.h"
#include "settings/SettingsController.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Sync(const char* key) { return QCoreApplication::translate("iOS sync", key); }

// The pattern must hold a capture group: the field's text is replaced by what the first group
// caught. A text that does not match, or a match in which no group took part, leaves the field as
// it was typed.
void FixTextField(QLineEdit* field, const char* pattern) {
  const QRegularExpression regex(QString::fromLatin1(pattern));
  const QRegularExpressionMatch match = regex.match(field->text());
  if (match.hasMatch() && match.lastCapturedIndex() >= 1) field->setText(match.captured(1));
}
}  // namespace

void SettingPaneCollection::ftpServerChanged() {
  // A scheme up to "://" and everything from the next slash on are dropped, while a port stays:
  // "host:21/pub" becomes "host:21". An empty field matches with an empty capture and stays empty.
  FixTextField(mUi.archiveFTPServerFld, "^(?:.*://)?([^/]*)(?:/.*)?$");  // the host of a typed URL
}

void SettingPaneCollection::ftpPathChanged() {
  // "/uploads/index/" becomes "/uploads/index". A lone "/" is caught by the first alternative and
  // so survives, and an empty text does not match and stays empty.
  FixTextField(mUi.archiveFTPPathFld, "^(/|(?:.*[^/]))/?$");  // no trailing "/" but for the root
}

// Fits the tab to the action chosen in the popup: the description, the views that show and the
// folder. The flag turns away a call that arrives while one is still at work, such as one the
// popup could trigger when the SFTP branch selects another entry.
void SettingPaneCollection::changeArchiveAction() {
  if (mChangingArchiveAction) return;
  mChangingArchiveAction = true;
  // The folder is read before anything changes it. If it is empty at the end, or was cleared
  // because it belonged to the cloud-drive action, the index folder takes its place; a folder that
  // is not empty is kept even when it fails the check.
  QString shown = pathOf(mUi.archiveFolderPath);
  const QString common = Sync("%@ Your iOS device should be configured to download it from there using HTTP / HTTPS.");
  const int action = TaggedPopup::selectedTag(mUi.archiveActionPopup);
  bool accessory = true;
  mUi.archiveFTPScriptView->setVisible(action == ArchiveActions::kScript);
  // The cloud-drive folder is that action's own: another action does not inherit it.
  if (action != ArchiveActions::kCloudDrive && !shown.isEmpty() && !mRemoteSource &&
      shown == CloudDriveFolder::archiveFolder(false))
    shown.clear();
  switch (action) {
    case ArchiveActions::kScript:
      mUi.archiveDescription->setText(
          TextFormat::fill(common, {Sync("Use a custom script to upload your index to a server.")}));
      mUi.archiveFTPView->show();
      mUi.archiveFTPPortFld->setPlaceholderText(ArchiveActions::portPlaceholder(action));
      break;
    case ArchiveActions::kFTP:
    case ArchiveActions::kFTPS:
    case ArchiveActions::kFTPTLS:
    case ArchiveActions::kHTTP:
    case ArchiveActions::kHTTPS:
      mUi.archiveDescription->setText(TextFormat::fill(
          common, {TextFormat::fill(Sync("Your index archive will be uploaded to a %@ server."),
                                    {mUi.archiveActionPopup->currentText()})}));
      mUi.archiveFTPView->show();
      mUi.archiveFTPPortFld->setPlaceholderText(ArchiveActions::portPlaceholder(action));
      break;
    // SFTP does not stay selected: the user either moves on to the script action or goes back to
    // the earlier one. This branch returns before mLastArchiveAction is assigned, so that field
    // still holds the action to go back to.
    case ArchiveActions::kSFTP: {
      const int answer = AlertAccessoryViews::runAlertPanel(
          Sync("SFTP upload is currently only supported using a shell script"),
          Sync("The shell script requires having installed an SSH key on your computer and on the remote server, so "
               "the ssh / scp commands can be used with no password."),
          LocalizableTr::tr("Cancel"), Sync("Use Shell Script"));
      // Only this answer switches to the script; every other one restores the last recorded
      // action.
      const bool useScript = answer == 1001;
      TaggedPopup::selectTag(mUi.archiveActionPopup, useScript ? ArchiveActions::kScript : mLastArchiveAction);
      // The flag has to be lowered first, or the nested call would return at once and the tab
      // would keep the views of the previous action. The nested call then does the whole update
      // for the newly selected entry.
      mChangingArchiveAction = false;
      changeArchiveAction();
      // A new script is offered only when the path shown leads to no file. With a remote index
      // newArchiveScript returns at once, so no dialog opens.
      if (useScript && !localOrRemoteFileExists(pathOf(mUi.archiveFTPScriptPath))) newArchiveScript();
      checkExistingAndSetArchiveFolder(shown.isEmpty(), shown);
      return;
    }
    case ArchiveActions::kCloudDrive:
      mUi.archiveDescription->setText(
          Sync("Your index archive will be saved to the local Google Drive folder. This requires a Google Drive "
               "client that keeps a folder of your home folder in sync, which will upload the archive in the cloud. "
               "Your iOS device should be configured to sync from Google Drive."));
      mUi.archiveFTPView->hide();
      // A remote index's drive folder would be the server's: only this computer's is known.
      shown = mRemoteSource ? QString() : CloudDriveFolder::archiveFolder(true);
      // The action stays selected after the message, and because the folder is still empty, the
      // call at the end shows the index folder for the user to change.
      if (shown.isEmpty())
        ModernRunAlertPanel(Sync("Can’t find the Google Drive folder."),
                            Sync("Make sure a Google Drive client keeps a “Google Drive” folder in your home folder, "
                                 "or manually select the Google Drive folder."),
                            LocalizableTr::tr("OK"), QString(), QString());
      break;
    case ArchiveActions::kWebFolder:
      mUi.archiveDescription->setText(TextFormat::fill(
          common, {Sync("Your index archive will be saved to a folder that you have configured for web sharing. "
                        "This folder can be a local folder shared with a third-party web server (e.g. Apache), or a "
                        "remote folder on a NAS or web server accessible via file sharing.")}));
      mUi.archiveFTPView->hide();
      break;
    // A tag without a case of its own, kNone among them, means no archive: the folder and the
    // archive options are hidden below, and the folder path is neither checked nor replaced.
    default:
      accessory = false;
      mUi.archiveDescription->clear();
      mUi.archiveFTPView->hide();
      break;
  }
  // Recorded only after the switch, since the SFTP branch needs the previous value to undo the
  // choice.
  mLastArchiveAction = action;
  mUi.archiveDescription->setVisible(accessory);
  mUi.archiveFolderPath->setVisible(accessory);
  mUi.archiveFolderBtn->setVisible(accessory);
  mUi.archiveSyncView->setVisible(accessory);
  if (accessory) checkExistingAndSetArchiveFolder(shown.isEmpty(), shown);
  mChangingArchiveAction = false;
}

// With check set, a folder that fails the test gives way to the index folder. Without it the
// folder is kept and only marked, so a user's own choice stays visible. An empty folder is
// replaced in both cases.
void SettingPaneCollection::checkExistingAndSetArchiveFolder(bool check, const QString& folder) {
  QString chosen = folder;
  if (chosen.isEmpty() || (check && !checkArchiveFolder(chosen))) chosen = indexFolder();
  // Tested once more because the index folder may have replaced the first choice and can fail as
  // well. For a remote index each test is a request to the server.
  const bool valid = checkArchiveFolder(chosen);
  // A translucent red marks a folder that cannot be used; the empty style sheet takes away the
  // mark left by an earlier check.
  mUi.archiveFolderPath->setStyleSheet(valid ? QString() : QStringLiteral("background: rgba(255, 0, 0, 64);"));
  showPath(mUi.archiveFolderPath, chosen);
}

// A null path stands for the one in the folder control, which is how createArchive tests what is
// shown. A path that is empty but not null is not looked up there and simply fails.
bool SettingPaneCollection::checkArchiveFolder(const QString& path) const {
  const QString folder = path.isNull() ? pathOf(mUi.archiveFolderPath) : path;
  if (folder.isEmpty()) return false;
  if (!mRemoteSource) return QFileInfo(folder).isDir();
  QVServerSettingsRef server = mController->selectedServer();
  if (!server) return false;
  bool exists = false, isFolder = false;
  try {
    // The server must answer, and the path must both exist and be a folder. The temporary UTF-8
    // array lives until the end of the whole expression, so its pointer stays valid during the
    // call.
    return QVServerCheckPath(server, folder.toUtf8().constData(), &exists, &isFolder, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, SettingsController::kServerTimeout) &&
           exists && isFolder;
  } catch (const HierarchicalException&) {
    // A server that fails to answer counts as a missing folder, so the caller marks the path
    // instead of having to deal with an exception.
    return false;
  }
}

// Follows the same route as checkArchiveFolder, but asks only whether the path exists, so a folder
// passes too. No selected server or a failed request gives false.
bool SettingPaneCollection::localOrRemoteFileExists(const QString& path) const {
  if (path.isEmpty()) return false;
  if (!mRemoteSource) return QFileInfo::exists(path);
  QVServerSettingsRef server = mController->selectedServer();
  if (!server) return false;
  bool exists = false;
  try {
    return QVServerCheckPath(server, path.toUtf8().constData(), &exists, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, SettingsController::kServerTimeout) &&
           exists;
  } catch (const HierarchicalException&) {
    return false;
  }
}

void SettingPaneCollection::changeArchivePath() {
  // A remote server's files cannot be browsed through the protocol: only local folders.
  if (mRemoteSource) return;
  QFileDialog panel(mSubview, QCoreApplication::translate("Admin", "Choose"), pathOf(mUi.archiveFolderPath));
  // Qt wants this option set before the dialog's other properties, so it comes ahead of the file
  // mode and the labels.
  panel.setOption(QFileDialog::DontUseNativeDialog);
  panel.setFileMode(QFileDialog::Directory);
  panel.setOption(QFileDialog::ShowDirsOnly);
  panel.setLabelText(QFileDialog::Accept, QCoreApplication::translate("Admin", "Choose"));
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
  // False keeps the picked folder even if the check fails; it is then shown in red rather than
  // swapped for the index folder.
  checkExistingAndSetArchiveFolder(false, panel.selectedFiles().first());
}

// A folder that fails the check first brings up the chooser, which the user can cancel and which
// does nothing for a remote index. Hence the second check before the archive starts. applyChanges
// runs in between, whatever the chooser gave, and the handles are fetched after it.
void SettingPaneCollection::createArchive() {
  if (!checkArchiveFolder(QString())) changeArchivePath();
  applyChanges(true);
  if (!checkArchiveFolder(QString())) return;
  const Handles h = handles();
  try {
    if (h.known && h.infos.collection) QVArchiveIndex(h.infos.collection);
  } catch (const HierarchicalException&) {
  }
}

// The emptied path is applied before the engine is told to abort. The path goes straight to
// showPath, without the check that would put the index folder in its place.
void SettingPaneCollection::clearArchivePath() {
  showPath(mUi.archiveFolderPath, QString());
  applyChanges(true);
  const Handles h = handles();
  try {
    if (h.known && h.infos.collection) QVAbortArchive(h.infos.collection);
  } catch (const HierarchicalException&) {
  }
}

void SettingPaneCollection::changeArchiveScriptPath() {
  // A remote server's files cannot be browsed through the protocol: local scripts only.
  if (mRemoteSource) return;
  const QString current = pathOf(mUi.archiveFTPScriptPath);
  // The chooser opens beside the current script, so "/a/b/up.sh" starts it in "/a/b". If that
  // script cannot be found it starts in the index folder.
  const QString start = localOrRemoteFileExists(current) ? QFileInfo(current).path() : indexFolder();
  QFileDialog panel(mSubview, QCoreApplication::translate("Admin", "Choose"), start,
                    Sync("Shell scripts (*.sh)"));
  panel.setOption(QFileDialog::DontUseNativeDialog);
  panel.setFileMode(QFileDialog::ExistingFile);
  panel.setLabelText(QFileDialog::Accept, QCoreApplication::translate("Admin", "Choose"));
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
  showPath(mUi.archiveFTPScriptPath, panel.selectedFiles().first());
  mUi.archiveFTPEditScriptBtn->setEnabled(true);
}

// Copies the bundled template to a new file, giving the owner full access, the group read and run
// access, and others none. An existing file is refused. False can also mean that only the
// permissions failed, in which case the written file remains.
bool SettingPaneCollection::writeArchiveScriptTemplate(const QString& path) {
  QFile script(path);
  // The ":/" prefix names a Qt resource built into the program, so the template does not depend on
  // a file on disk.
  QFile source(QStringLiteral(":/upload-scripts/Satchel sync upload shell script.sh"));
  if (script.exists() || !source.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = source.readAll();
  if (!script.open(QIODevice::NewOnly | QIODevice::WriteOnly) || script.write(text) != text.size()) {
    script.remove();
    return false;
  }
  // The indexer runs only a file with its run bit; the script holds no secret of its own.
  return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                               QFileDevice::ReadGroup | QFileDevice::ExeGroup);
}

bool SettingPaneCollection::newArchiveScript() {
  // A remote server's files cannot be written through the protocol: local scripts only.
  if (mRemoteSource) return false;
  QFileDialog panel(mSubview, QString(), indexFolder(), Sync("Shell scripts (*.sh)"));
  panel.setObjectName("NewUploadScriptPanel");
  panel.setOption(QFileDialog::DontUseNativeDialog);
  panel.setAcceptMode(QFileDialog::AcceptSave);
  // Added when the typed name has no extension: the suggested "Satchel sync upload shell script"
  // is saved with ".sh" at its end.
  panel.setDefaultSuffix("sh");
  panel.setLabelText(QFileDialog::FileName, Sync("Save upload shell script as:"));
  panel.selectFile(QStringLiteral("Satchel sync upload shell script"));
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return false;
  const QString path = panel.selectedFiles().first();
  // On failure the path control keeps its earlier script, so the settings do not come to point at
  // a file that was not written.
  if (!writeArchiveScriptTemplate(path)) return false;
  showPath(mUi.archiveFTPScriptPath, path);
  mUi.archiveFTPEditScriptBtn->setEnabled(true);
  // Opens the new script in the desktop's program for such files. The result is not looked at:
  // true from this method says that the script was made, not that an editor came up.
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  return true;
}

// For a local index the log is opened straight from the index folder, which needs the server's
// infos to have arrived. If they have not, or the log does not exist yet, the click does nothing.
void SettingPaneCollection::viewArchiveScriptLog() {
  const Handles h = handles();
  if (mRemoteSource) {
    // The log stays on the index's server: the viewer asks for it by name.
    if (IndexLogsWindow* window = logsWindow()) {
      window->show();
      window->raise();
      window->showSingleLog("UploadScript.log");
    }
    return;
  }
  if (!h.server || !h.serverReceived) return;
  const QString location = indexLocation(h);
  if (location.isEmpty()) return;
  const QString log = location + "/UploadScript.log";
  if (QFileInfo::exists(log)) IndexLogFiles::openFile(log);
}

void SettingPaneCollection::editArchiveScript() {
  const QString script = pathOf(mUi.archiveFTPScriptPath);
  if (mRemoteSource) {
    ModernRunAlertPanel(QCoreApplication::translate("Setting", "Please edit this file directly on the remote machine"),
                        QStringLiteral("%@"), LocalizableTr::tr("OK"), QString(), QString(), {script});
    return;
  }
  if (localOrRemoteFileExists(script)) QDesktopServices::openUrl(QUrl::fromLocalFile(script));
}
