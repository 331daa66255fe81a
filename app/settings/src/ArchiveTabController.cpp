/*
 * Moves an index's archive settings between the engine's collection and the tab's widgets, and
 * carries out the tab's buttons. Values flow in through load and back through apply; in between,
 * the widgets are the only store of the edits, so handlers read paths back from the path controls.
 * Changing the action rearranges the tab and then passes the folder through one routine that picks
 * a fallback and marks it red when it fails the check. Path checks look at the local disk, or ask
 * the selected server when the index is remote. Starting or stopping an archive applies the edits
 * first, then calls the engine.
 */
#include "settings/ArchiveTabController.h"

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

#include "CloudDriveFolder.h"
#include "IndexLogsOpener.h"
#include "IndexPaneContext.h"
#include "TaggedPopup.h"
#include "searchcenter/QVCollections.h"
#include "settings/ArchiveActions.h"
#include "settings/GenericPathControl.h"
#include "settings/SettingsCollectionView.h"
#include "settings/SettingsController.h"
#include "shell/HelpCommands.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Sync(const char* key) { return QCoreApplication::translate("iOS sync", key); }
// A null from the engine becomes an empty but non-null string. The difference matters to
// checkArchiveFolder, which takes a null path as "use the folder shown" and an empty one as "no
// folder".
QString Utf8(const char* text) { return QString::fromUtf8(text ? text : ""); }

// Replaces the field's text with the pattern's first capture; text that does not match stays as
// typed. setText does not emit editingFinished, so the handlers that call this are not entered
// again.
void FixTextField(QLineEdit* field, const char* pattern) {
  const QRegularExpression regex(QString::fromLatin1(pattern));
  const QRegularExpressionMatch match = regex.match(field->text());
  if (match.hasMatch() && match.lastCapturedIndex() >= 1) field->setText(match.captured(1));
}
}  // namespace

ArchiveTabController::ArchiveTabController(const SettingsCollectionView& ui, const IndexPaneContext& context,
                                           IndexLogsOpener& logs, QObject* parent)
    : QObject(parent), mUi(ui), mContext(context) {
  wire(logs);
}

// The connections use signals that only the user's actions emit (activated, clicked), so load can
// set the popup and the boxes without starting a handler or opening a dialog.
void ArchiveTabController::wire(IndexLogsOpener& logs) {
  connect(mUi.archiveActionPopup, &QComboBox::activated, this, &ArchiveTabController::changeArchiveAction);
  connect(mUi.archiveFolderBtn, &QPushButton::clicked, this, &ArchiveTabController::changeArchivePath);
  connect(mUi.archiveNowBtn, &QPushButton::clicked, this, &ArchiveTabController::createArchive);
  connect(mUi.archiveStopBtn, &QPushButton::clicked, this, &ArchiveTabController::clearArchivePath);
  connect(mUi.archiveFTPScriptBtn, &QPushButton::clicked, this, &ArchiveTabController::changeArchiveScriptPath);
  connect(mUi.archiveFTPEditScriptBtn, &QPushButton::clicked, this, &ArchiveTabController::editArchiveScript);
  connect(mUi.archiveFTPNewScriptBtn, &QPushButton::clicked, this, &ArchiveTabController::newArchiveScript);
  // The lambda keeps a reference to `logs`, which must therefore outlive this connection.
  connect(mUi.archiveScriptLogBtn, &QPushButton::clicked, this, [&logs] { logs.viewArchiveScriptLog(); });
  connect(mUi.archiveDiscoverSatchelBtn, &QPushButton::clicked, this, [] {
    if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->helpCommands().discoverSatchel();
  });
  connect(mUi.archiveFTPServerFld, &QLineEdit::editingFinished, this, &ArchiveTabController::ftpServerChanged);
  connect(mUi.archiveFTPPathFld, &QLineEdit::editingFinished, this, &ArchiveTabController::ftpPathChanged);
  // Archiving automatically needs a usable folder. Ticking a box without one offers the folder
  // dialog, and if the folder still fails afterwards (dialog cancelled, or a remote index, where
  // no dialog opens) the tick is taken back. Unticking needs no check.
  for (QCheckBox* box : {mUi.archiveAfterManualBtn, mUi.archiveAfterScheduledBtn}) {
    connect(box, &QCheckBox::clicked, this, [this, box](bool on) {
      if (!on) return;
      if (!checkArchiveFolder(QString())) changeArchivePath();
      if (!checkArchiveFolder(QString())) box->setChecked(false);
    });
  }
}

// Fills the tab from the collection. The order matters: the action is selected first and its
// handler called by hand, since that handler rewrites the shown folder; the stored folder and the
// other fields follow and so have the last word.
void ArchiveTabController::load(QVCollectionRef collection) {
  const char *folder = nullptr, *script = nullptr, *server = nullptr, *user = nullptr, *password = nullptr,
             *path = nullptr;
  bool afterManual = false, afterScheduled = false;
  int32_t action = 0, port = 0;
  QVCollectionSettingsGetArchiveSettings(collection, &folder, &afterManual, &afterScheduled, &action, &script,
                                         &server, &user, &password, &port, &path);
  mUi.archiveAfterManualBtn->setChecked(afterManual);
  mUi.archiveAfterScheduledBtn->setChecked(afterScheduled);
  TaggedPopup::selectTag(mUi.archiveActionPopup, action);
  // Set before the handler runs, so that it has an action to return to that belongs to this index
  // and not to the one loaded before.
  mLastArchiveAction = action;
  changeArchiveAction();
  // With `false`, a stored folder that cannot be found now, such as an unmounted volume, stays
  // shown in red instead of being replaced by the index folder. An empty one still becomes the
  // index folder.
  checkExistingAndSetArchiveFolder(false, Utf8(folder));
  const bool hasScript = localOrRemoteFileExists(Utf8(script));
  if (hasScript) mContext.showPath(mUi.archiveFTPScriptPath, Utf8(script));
  else mUi.archiveFTPScriptPath->setGenericPath(Sync("<undefined>"));
  mUi.archiveFTPEditScriptBtn->setEnabled(hasScript);
  mUi.archiveFTPServerFld->setText(Utf8(server));
  mUi.archiveFTPUsernameFld->setText(Utf8(user));
  mUi.archiveFTPPasswordFld->setText(Utf8(password));
  // Port 0 means "not set": the field stays empty, so the placeholder with the action's usual port
  // shows through. apply turns the empty field back into 0.
  mUi.archiveFTPPortFld->setText(port == 0 ? QString() : QString::number(port));
  mUi.archiveFTPPathFld->setText(Utf8(path));
}

// Writes the widgets into the collection's settings. Hidden fields are written too, so switching
// the action does not lose the server, user or script entered for another one.
void ArchiveTabController::apply(QVCollectionRef collection) {
  const QString folder = mContext.pathOf(mUi.archiveFolderPath);
  const int32_t port = mUi.archiveFTPPortFld->text().trimmed().isEmpty() ? 0 : mUi.archiveFTPPortFld->text().toInt();
  QString script = mContext.pathOf(mUi.archiveFTPScriptPath);
  // A script that cannot be found is stored as no script. This also covers the "<undefined>" text
  // that load puts into the path control.
  if (!localOrRemoteFileExists(script)) script.clear();
  // Both clean-ups run again here because edits can be applied while a field still has the focus,
  // before its editingFinished was emitted. They must come before the texts are read below.
  ftpServerChanged();
  ftpPathChanged();
  // Each toUtf8() buffer is a temporary that lives to the end of this statement, so the pointers
  // are valid during the call only.
  QVCollectionSettingsSetArchiveSettings(
      collection, folder.toUtf8().constData(), mUi.archiveAfterManualBtn->isChecked(),
      mUi.archiveAfterScheduledBtn->isChecked(), TaggedPopup::selectedTag(mUi.archiveActionPopup),
      script.toUtf8().constData(), mUi.archiveFTPServerFld->text().toUtf8().constData(),
      mUi.archiveFTPUsernameFld->text().toUtf8().constData(), mUi.archiveFTPPasswordFld->text().toUtf8().constData(),
      port, mUi.archiveFTPPathFld->text().toUtf8().constData());
}

void ArchiveTabController::ftpServerChanged() {
  FixTextField(mUi.archiveFTPServerFld, "^(?:.*://)?([^/]*)(?:/.*)?$");  // the host of a typed URL
}

void ArchiveTabController::ftpPathChanged() {
  // For example "/pub/" becomes "/pub", while "/" stays "/" through the pattern's first
  // alternative. An empty field does not match and stays empty.
  FixTextField(mUi.archiveFTPPathFld, "^(/|(?:.*[^/]))/?$");  // no trailing "/" but for the root
}

// Rearranges the tab for the selected action: description, FTP fields, script row and folder. The
// flag keeps a second call out while one is running, which can happen because the alerts below run
// an event loop of their own. Each way out must clear it, or later changes of the action would be
// ignored.
void ArchiveTabController::changeArchiveAction() {
  if (mChangingArchiveAction) return;
  mChangingArchiveAction = true;
  // The folder shown before the change is carried over to the new action, unless a step below
  // clears or replaces it.
  QString shown = mContext.pathOf(mUi.archiveFolderPath);
  const QString common = Sync("%@ Your iOS device should be configured to download it from there using HTTP / HTTPS.");
  const int action = TaggedPopup::selectedTag(mUi.archiveActionPopup);
  bool accessory = true;
  mUi.archiveFTPScriptView->setVisible(action == ArchiveActions::kScript);
  // The cloud-drive folder is that action's own: another action does not inherit it.
  if (action != ArchiveActions::kCloudDrive && !shown.isEmpty() && !mContext.remote() &&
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
    // SFTP is not an action of its own here: the user either switches to the script action or goes
    // back to the last one. The popup is set to that choice and this method calls itself to lay
    // the tab out for it, so the flag has to be cleared first or the inner call would return at
    // once.
    case ArchiveActions::kSFTP: {
      const int answer = AlertAccessoryViews::runAlertPanel(
          Sync("SFTP upload is currently only supported using a shell script"),
          Sync("The shell script requires having installed an SSH key on your computer and on the remote server, so "
               "the ssh / scp commands can be used with no password."),
          LocalizableTr::tr("Cancel"), Sync("Use Shell Script"));
      const bool useScript = answer == 1001;
      TaggedPopup::selectTag(mUi.archiveActionPopup, useScript ? ArchiveActions::kScript : mLastArchiveAction);
      mChangingArchiveAction = false;
      changeArchiveAction();
      // Only when the script action was chosen and no existing script is set does the dialog for a
      // new one open.
      if (useScript && !localOrRemoteFileExists(mContext.pathOf(mUi.archiveFTPScriptPath))) newArchiveScript();
      checkExistingAndSetArchiveFolder(shown.isEmpty(), shown);
      // Leaves before the common tail: the inner call has already set the visibility, the last
      // action and the flag.
      return;
    }
    case ArchiveActions::kCloudDrive:
      mUi.archiveDescription->setText(
          Sync("Your index archive will be saved to the local Google Drive folder. This requires a Google Drive "
               "client that keeps a folder of your home folder in sync, which will upload the archive in the cloud. "
               "Your iOS device should be configured to sync from Google Drive."));
      mUi.archiveFTPView->hide();
      // A remote index's drive folder would be the server's: only this computer's is known.
      shown = mContext.remote() ? QString() : CloudDriveFolder::archiveFolder(true);
      // After this alert `shown` is still empty, so the tail falls back to the index folder and
      // the user can choose another from there.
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
    // Without an archive action the whole accessory part is hidden. The path control is left
    // untouched, so its folder is still what apply stores.
    default:
      accessory = false;
      mUi.archiveDescription->clear();
      mUi.archiveFTPView->hide();
      break;
  }
  // Recorded only once an action has been laid out, which makes it the one to return to when SFTP
  // is declined.
  mLastArchiveAction = action;
  mUi.archiveDescription->setVisible(accessory);
  mUi.archiveFolderPath->setVisible(accessory);
  mUi.archiveFolderBtn->setVisible(accessory);
  mUi.archiveSyncView->setVisible(accessory);
  if (accessory) checkExistingAndSetArchiveFolder(shown.isEmpty(), shown);
  mChangingArchiveAction = false;
}

// Shows `folder`, or the index folder when it is empty. With `check` a folder that fails the test
// is replaced as well; without it the folder is kept and only coloured.
void ArchiveTabController::checkExistingAndSetArchiveFolder(bool check, const QString& folder) {
  QString chosen = folder;
  if (chosen.isEmpty() || (check && !checkArchiveFolder(chosen))) chosen = mContext.indexFolder();
  // Tested again because the index folder may have taken the place of `folder`, and it can fail
  // too. For a remote index each test is a request to the server.
  const bool valid = checkArchiveFolder(chosen);
  mUi.archiveFolderPath->setStyleSheet(valid ? QString() : QStringLiteral("background: rgba(255, 0, 0, 64);"));
  mContext.showPath(mUi.archiveFolderPath, chosen);
}

// Tells whether a path is an existing folder; a null path stands for the one shown. For a remote
// index the answer is also false when no server is selected or the request throws, so an
// unreachable server looks the same as a missing folder.
bool ArchiveTabController::checkArchiveFolder(const QString& path) const {
  const QString folder = path.isNull() ? mContext.pathOf(mUi.archiveFolderPath) : path;
  if (folder.isEmpty()) return false;
  if (!mContext.remote()) return QFileInfo(folder).isDir();
  QVServerSettingsRef server = mContext.controller()->selectedServer();
  if (!server) return false;
  bool exists = false, isFolder = false;
  try {
    // The order of the operands matters: `exists` and `isFolder` are filled by the call and read
    // only after it succeeded. The null arguments are results not asked for.
    return QVServerCheckPath(server, folder.toUtf8().constData(), &exists, &isFolder, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, SettingsController::kServerTimeout) &&
           exists && isFolder;
  } catch (const HierarchicalException&) {
    return false;
  }
}

// Works like checkArchiveFolder, but a path of either kind will do, file or folder, and an empty
// path is never replaced by a shown one.
bool ArchiveTabController::localOrRemoteFileExists(const QString& path) const {
  if (path.isEmpty()) return false;
  if (!mContext.remote()) return QFileInfo::exists(path);
  QVServerSettingsRef server = mContext.controller()->selectedServer();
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

void ArchiveTabController::changeArchivePath() {
  // A remote server's files cannot be browsed through the protocol: only local folders.
  if (mContext.remote()) return;
  QFileDialog panel(mContext.dialogParent(), QCoreApplication::translate("Admin", "Choose"), mContext.pathOf(mUi.archiveFolderPath));
  panel.setOption(QFileDialog::DontUseNativeDialog);
  panel.setFileMode(QFileDialog::Directory);
  panel.setOption(QFileDialog::ShowDirsOnly);
  panel.setLabelText(QFileDialog::Accept, QCoreApplication::translate("Admin", "Choose"));
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
  // Cancelling has already returned, leaving the shown folder as it was. The choice passes through
  // the common routine so that a red mark from an earlier folder is removed.
  checkExistingAndSetArchiveFolder(false, panel.selectedFiles().first());
}

// Starts an archive now. The edits are applied before the engine is called, so that it works from
// the settings on screen, and they are applied even when the folder dialog was cancelled; the
// second check then stops the archive itself.
void ArchiveTabController::createArchive() {
  if (!checkArchiveFolder(QString())) changeArchivePath();
  mContext.applyEdits();
  if (!checkArchiveFolder(QString())) return;
  // The handles are fetched after the edits were applied, not before, and are used only when the
  // index is known and has a collection. An exception from the engine ends the action without a
  // message.
  const IndexHandles h = mContext.handles();
  try {
    if (h.known && h.infos.collection) QVArchiveIndex(h.infos.collection);
  } catch (const HierarchicalException&) {
  }
}

// Empties the folder, applies that, then aborts an archive of this index. The path is set directly
// because checkExistingAndSetArchiveFolder would put the index folder in place of an empty one.
void ArchiveTabController::clearArchivePath() {
  mContext.showPath(mUi.archiveFolderPath, QString());
  mContext.applyEdits();
  const IndexHandles h = mContext.handles();
  try {
    if (h.known && h.infos.collection) QVAbortArchive(h.infos.collection);
  } catch (const HierarchicalException&) {
  }
}

void ArchiveTabController::changeArchiveScriptPath() {
  // A remote server's files cannot be browsed through the protocol: local scripts only.
  if (mContext.remote()) return;
  const QString current = mContext.pathOf(mUi.archiveFTPScriptPath);
  // The dialog opens beside the current script when there is one, otherwise in the index folder.
  const QString start = localOrRemoteFileExists(current) ? QFileInfo(current).path() : mContext.indexFolder();
  QFileDialog panel(mContext.dialogParent(), QCoreApplication::translate("Admin", "Choose"), start,
                    Sync("Shell scripts (*.sh)"));
  panel.setOption(QFileDialog::DontUseNativeDialog);
  panel.setFileMode(QFileDialog::ExistingFile);
  panel.setLabelText(QFileDialog::Accept, QCoreApplication::translate("Admin", "Choose"));
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
  mContext.showPath(mUi.archiveFTPScriptPath, panel.selectedFiles().first());
  // No further check is needed, since the ExistingFile mode accepts only a file that is there.
  mUi.archiveFTPEditScriptBtn->setEnabled(true);
}

// Creates a script at `path` from the built-in template and never overwrites a file. The template
// is opened and read before the target is created, so a failure there leaves nothing behind. The
// result is true only if the permissions could be set as well: read, write and run for the owner,
// read and run for the group (0750).
bool ArchiveTabController::writeArchiveScriptTemplate(const QString& path) {
  QFile script(path);
  QFile source(QStringLiteral(":/upload-scripts/Satchel sync upload shell script.sh"));
  if (script.exists() || !source.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = source.readAll();
  // NewOnly makes the open fail if the file has appeared since the check above. After a short
  // write the incomplete script is removed, so that it cannot be picked and run later.
  if (!script.open(QIODevice::NewOnly | QIODevice::WriteOnly) || script.write(text) != text.size()) {
    script.remove();
    return false;
  }
  // The indexer runs only a file with its run bit; the script holds no secret of its own.
  return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                               QFileDevice::ReadGroup | QFileDevice::ExeGroup);
}

// Asks for a name, writes the template there and opens it for editing; false means that no new
// script was set. The path control and the edit button change only after the file was written, so
// a failure keeps the previous script.
bool ArchiveTabController::newArchiveScript() {
  // A remote server's files cannot be written through the protocol: local scripts only.
  if (mContext.remote()) return false;
  QFileDialog panel(mContext.dialogParent(), QString(), mContext.indexFolder(), Sync("Shell scripts (*.sh)"));
  panel.setObjectName("NewUploadScriptPanel");
  panel.setOption(QFileDialog::DontUseNativeDialog);
  panel.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets ".sh", which the script dialogs filter on.
  panel.setDefaultSuffix("sh");
  panel.setLabelText(QFileDialog::FileName, Sync("Save upload shell script as:"));
  panel.selectFile(QStringLiteral("Satchel sync upload shell script"));
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return false;
  const QString path = panel.selectedFiles().first();
  if (!writeArchiveScriptTemplate(path)) return false;
  mContext.showPath(mUi.archiveFTPScriptPath, path);
  mUi.archiveFTPEditScriptBtn->setEnabled(true);
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  return true;
}

// Opens a local script in the desktop's program for it, provided it still exists. For a remote
// index the path is on the server, so the alert only names the file to edit there.
void ArchiveTabController::editArchiveScript() {
  const QString script = mContext.pathOf(mUi.archiveFTPScriptPath);
  if (mContext.remote()) {
    ModernRunAlertPanel(QCoreApplication::translate("Setting", "Please edit this file directly on the remote machine"),
                        QStringLiteral("%@"), LocalizableTr::tr("OK"), QString(), QString(), {script});
    return;
  }
  if (localOrRemoteFileExists(script)) QDesktopServices::openUrl(QUrl::fromLocalFile(script));
}
