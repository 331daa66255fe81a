/*
 * Carries out the index and server commands of the settings window: adding, removing and deleting
 * an index, removing a server, resetting a login. The two ways to add an index choose a folder and
 * a name, then meet in newCollectionWithPath, which checks the path, settles what becomes of an
 * existing package and registers the index with the server. Two commands finish later, on source
 * events: a new index is launched when adoptNewSource meets it, and a running index is deleted
 * once sourceChanged finds it stopped. Members carry that pending state from the command to the
 * event.
 */
#include "settings/IndexManagementActions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>

#include "IndexManagementSupport.h"
#include "NewIndexWindow.h"
#include "settings/SettingItem.h"
#include "settings/SettingsController.h"
#include "settings/SettingsOutlineModel.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellAlerts.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// Each helper looks its key up in its own translation context. A key without a translation comes
// back unchanged, so the English text doubles as the fallback.
QString Admin(const char* key) { return QCoreApplication::translate("Admin", key); }
QString Setting(const char* key) { return QCoreApplication::translate("Setting", key); }
QString Main(const char* key) { return LocalizableTr::tr(key); }

}  // namespace

IndexManagementActions::IndexManagementActions(SettingsController& controller)
    : QObject(&controller), mController(controller) {}

// Beeps when no server is selected or it takes no new index. A server whose infos cannot be read
// counts as local here, because remoteSource needs a successful read.
void IndexManagementActions::newCollection() {
  QVServerSettingsRef server = mController.selectedServer();
  if (!server || !mController.addCollectionEnabled()) {
    QApplication::beep();
    return;
  }
  QVSourceInfos infos;
  const bool remoteSource = ReadSourceInfos(mController.selectedServerSource(), &infos) && !infos.local;
  try {
    const QString folder = QString::fromUtf8(QVServerSettingsGetQuorvalFolder(server));
    if (remoteSource) {
      // The server's folders are not this machine's: its own window, with the server browser.
      NewIndexWindow window(server, folder, mController.window());
      // The first false makes newCollectionWithPath ask before it replaces a package that is
      // already on the server.
      if (window.runModal()) newCollectionWithPath(window.folder(), window.name(), false, false);
      return;
    }
    const char* unique = QVServerSettingsMakeUniqueCollectionName(server, Admin("New Index").toUtf8().constData());
    QFileDialog panel(mController.window(), Admin("New Index"), folder, Admin("Indexes (*.qvindex)"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setDefaultSuffix("qvindex");
    panel.selectFile(QString::fromUtf8(unique ? unique : "") + SettingsController::kPackageExtension);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    QString chosenFolder, name;
    // For "/data/Mail" followed by the package extension this gives the folder "/data" and the
    // name "Mail".
    SplitPackagePath(panel.selectedFiles().first(), SettingsController::kPackageExtension, &chosenFolder, &name);
    // Qt's save panel asks by default before it accepts an existing file, so replaceExisting is
    // true and the question does not come twice.
    newCollectionWithPath(chosenFolder, name, true, false);
  } catch (const HierarchicalException&) {
    ReportIndexManagementEngineError("newCollection");
  }
}

void IndexManagementActions::openCollection() {
  QVServerSettingsRef server = mController.selectedServer();
  if (!server || !mController.addCollectionEnabled()) {
    QApplication::beep();
    return;
  }
  try {
    const QString folder = QString::fromUtf8(QVServerSettingsGetQuorvalFolder(server));
    // An index package is a folder: the panel chooses folders, and only packages are taken.
    QFileDialog panel(mController.window(), Admin("Add Index"), folder);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::Directory);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    const QString chosen = panel.selectedFiles().first();
    if (!SettingsOutlineModel::allIndexPackages({chosen})) {
      QApplication::beep();
      return;
    }
    QString chosenFolder, name;
    SplitPackagePath(chosen, SettingsController::kPackageExtension, &chosenFolder, &name);
    // useExisting is true: the chosen package is there by definition, and it must be registered as
    // it is, neither replaced nor asked about.
    newCollectionWithPath(chosenFolder, name, false, true);
  } catch (const HierarchicalException&) {
    ReportIndexManagementEngineError("openCollection");
  }
}

// Registers the index with the selected server in a fixed order: check the path, decide about an
// existing package, delete it if it is to be replaced, create the collection, save the server's
// settings. Leaving at any earlier step keeps the server's list as it was. With both flags false
// an existing package leads to a question; replaceExisting wins if both are true.
void IndexManagementActions::newCollectionWithPath(const QString& folder, const QString& name, bool replaceExisting,
                                                   bool useExisting) {
  QVServerSettingsRef server = mController.selectedServer();
  if (!server) return;
  const QString path = mController.pathnameFromPath(folder, name);
  const QByteArray pathBytes = path.toUtf8();
  try {
    bool exists = false;
    // A check that fails, for instance by running out of time, counts as "exists". The user is
    // then asked instead of a package being overwritten unnoticed, unless the caller has already
    // chosen one of the two ways.
    if (!QVServerCheckPath(server, pathBytes.constData(), &exists, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, SettingsController::kServerTimeout))
      exists = true;
    bool replace = false;
    if (exists) {
      if (replaceExisting) {
        replace = true;
      } else if (!useExisting) {
        const int answer = RunCriticalAlertPanel(
            TextFormat::fill(Setting("“%@” already exists. Do you want to replace it?"), {path}), QString(),
            Main("Replace"), Main("Use Existing"), Main("Cancel"), -1);
        // -1 is Cancel, 1 is Replace; the remaining answer, Use Existing, leaves replace false, so
        // the package stays and is registered as it stands.
        if (answer == -1) return;
        replace = answer == 1;
      }
    }
    // The old package has to be gone before the collection is created at the same path. If the
    // delete fails, nothing is registered.
    if (replace && !QVServerDeletePath(server, pathBytes.constData(), SettingsController::kServerTimeout)) {
      ModernRunAlertPanel(Setting("The file can’t be deleted from the server"), QString(), Main("Cancel"));
      return;
    }
    if (QVServerSettingsNewCollection(server, name.toUtf8().constData(), folder.toUtf8().constData()) < 0) {
      // A name the server does not take (empty, or with a path separator): say so rather
      // than wait for an index that never comes.
      ModernRunAlertPanel(Setting("The index can’t be created with this name or location"), QString(),
                          Main("OK"));
      return;
    }
    QVSaveServerSettings(server);
    // Set only after the server has taken the index. Set earlier, a refused name would leave the
    // flag up, and the next unrelated index to appear would be launched by adoptNewSource.
    mWaitingForNewCollection = true;
  } catch (const HierarchicalException&) {
    ReportIndexManagementEngineError("newCollectionWithPath");
  }
}

// Removes the selected index, asking first only when its files go too. An index that is not
// running or has failed is deleted at once; a running one is told to quit and deleted later by
// sourceChanged.
void IndexManagementActions::removeCollectionAndDeleteFiles(bool deleteFiles) {
  SettingItem* item = mController.selectedItem();
  QVSourceInfos infos;
  if (!item || !ReadSourceInfos(item->source(), &infos) || infos.kind != kQVSourceKindIndex) return;
  QVSourceRef source = item->source();
  if (deleteFiles) {
    // Marks the first button, Delete, as the destructive one; it has to be set before the panel is
    // built by the next call.
    AlertFixWidth::setDestructiveActionButtonNumber(1);
    const QString name = SearchCenterController::localizedSourceName(infos.name);
    const int answer =
        ModernRunAlertPanel(TextFormat::fill(Admin("Do you really want to delete the index “%@”?"), {name}),
                            Admin("Its index file will be erased, and its settings deleted."), Main("Delete"),
                            Main("Cancel"));
    if (answer != 1) return;
    if (!ReadSourceInfos(source, &infos)) return;  // went away while the question was shown
  }
  try {
    switch (infos.runState) {
      case kQVRunStateNotRunning:
      case kQVRunStateFailed: deleteCollectionSource(source, deleteFiles); break;
      case kQVRunStateRunning:
        // Source and choice are stored before the quit request, so that they are in place whenever
        // the stop is reported to sourceChanged.
        mDeleteSourceWhenStopped = source;
        mDeleteFilesWhenStopped = deleteFiles;
        QVQuitSource(source, 0, nullptr);
        break;
      default: break;  // launching or quitting: nothing now
    }
  } catch (const HierarchicalException&) {
    ReportIndexManagementEngineError("removeCollectionAndDeleteFiles");
  }
}

// Deletes through the settings of the parent source, since the server's settings hold the list of
// indexes and indexNumber is the index's place there. Does nothing when either source has gone
// away or the parent has no server settings.
void IndexManagementActions::deleteCollectionSource(QVSourceRef source, bool deleteFiles) {
  QVSourceInfos infos, parentInfos;
  if (!ReadSourceInfos(source, &infos) || !ReadSourceInfos(infos.parentSource, &parentInfos) ||
      !parentInfos.serverSettings)
    return;
  try {
    const bool deleted = QVServerSettingsDeleteCollection(parentInfos.serverSettings, infos.indexNumber, deleteFiles,
                                                          SettingsController::kServerTimeout);
    // Saved whether or not the delete succeeded, and before the alert, so the saved settings do
    // not wait for the user to close it.
    QVSaveServerSettings(parentInfos.serverSettings);
    if (!deleted) {
      // The engine keeps an index whose files it could not erase (or that runs again):
      // the user learns that it is still there.
      ModernRunAlertPanel(TextFormat::fill(Admin("The index “%@” could not be deleted."),
                                           {SearchCenterController::localizedSourceName(infos.name)}),
                          Admin("It may be in use, or its files may not be writable."), Main("OK"));
    }
  } catch (const HierarchicalException&) {
    ReportIndexManagementEngineError("deleteCollectionSource");
  }
}

// Acts only on a source the engine marks as removable, and puts no question to the user itself.
void IndexManagementActions::removeServer() {
  QVSourceInfos infos;
  QVSourceRef source = mController.selectedSource();
  if (!ReadSourceInfos(source, &infos) || !infos.removable) return;
  try {
    QVRemoveSource(source);
  } catch (const HierarchicalException&) {
    ReportIndexManagementEngineError("removeServer");
  }
}

// Overwrites the login held for the selected source. Without a selection nothing happens, and an
// engine refusal ends in a logged warning.
void IndexManagementActions::resetLogin() {
  QVSourceRef source = mController.selectedSource();
  if (!source) return;
  try {
    QVSetSourceLogin(source, "", "", "", false);
  } catch (const HierarchicalException&) {
    ReportIndexManagementEngineError("resetLogin");
  }
}

// Claims the first index source that appears after newCollectionWithPath has registered one,
// launches it and returns true. Sources of other kinds leave the flag up, so a server event
// arriving in between does not use up the wait.
bool IndexManagementActions::adoptNewSource(QVSourceRef source, const QVSourceInfos& infos) {
  if (!mWaitingForNewCollection || infos.kind != kQVSourceKindIndex) return false;
  // Lowered before the launch, so that one creation launches one index even if the launch brings
  // further source events.
  mWaitingForNewCollection = false;
  QVLaunchSource(source, false, 0, nullptr);
  return true;
}

// Second half of removing a running index: ignores other sources, and also the remembered one
// while it is still in a state such as quitting. Failed counts as stopped, since a crashed index
// would otherwise wait for ever.
void IndexManagementActions::sourceChanged(QVSourceRef source, const QVSourceInfos& infos) {
  if (mDeleteSourceWhenStopped != source ||
      (infos.runState != kQVRunStateNotRunning && infos.runState != kQVRunStateFailed))
    return;
  // Forgotten before the delete, because deleteCollectionSource may show an alert, and another
  // event for the same source during that time must not start the delete again.
  mDeleteSourceWhenStopped = nullptr;
  deleteCollectionSource(source, mDeleteFilesWhenStopped);
}
