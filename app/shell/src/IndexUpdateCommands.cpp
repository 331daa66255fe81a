/*
 * Carries out the commands that update, stop or rebuild the index. An update of the local index
 * runs in two rounds: updateIndex() starts it and asks for progress, and listenCollection()
 * answers the first tag with a second request and reads the disk state on the second. Engine calls
 * throw HierarchicalException, which is caught in each method so that none leaves this class.
 * Without a search centre the engine commands do nothing.
 */
#include "shell/IndexUpdateCommands.h"

#include <QCoreApplication>
#include <QFileDialog>

#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/LocalIndex.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchCenterController", english); }
QString Admin(const char* english) { return QCoreApplication::translate("Admin", english); }
}  // namespace

IndexUpdateCommands::IndexUpdateCommands(SearchCenterController& shell) : mShell(shell) {}

// The shell holds this object as a listener, so it must be taken off before it goes away.
IndexUpdateCommands::~IndexUpdateCommands() { mShell.removeCollectionListener(this); }

void IndexUpdateCommands::updateIndex() {
  QVCollectionRef collection = LocalIndex::collection();
  if (!collection) return;
  try {
    QVUpdateIndex(collection);
    QVIndexingProgress progress;
    // The tag is stored before the listener is set, so that listenCollection() can recognise the
    // answer.
    mFirstGetStatusTag = QVGetIndexingProgress(collection, &progress);
    mShell.setCollectionListener(this, collection, mFirstGetStatusTag);
    if (progress.blacklistChanged == 1) mShell.blacklistUpdated();
  } catch (const HierarchicalException& e) {
    mShell.reportEngineError(e, "[SearchCenterController updateIndex:]");
  }
}

void IndexUpdateCommands::chooseFolderToUpdate(QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setOption(QFileDialog::ReadOnly);  // no new folders
  dialog.setLabelText(QFileDialog::Accept, Admin("Update"));
  dialog.setAccessibleName(Admin("Choose a folder to update"));
  // Cancelling, or accepting with nothing selected, updates nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  updateFolder(dialog.selectedFiles().front());
}

// Returns true only if the engine found an index that covers the path. An engine error is reported
// and returns false without the alert about a missing index, since nothing is known about the
// coverage then.
bool IndexUpdateCommands::updateFolder(const QString& path) {
  if (!sSearchCenterRef) return false;
  bool covered = false;
  try {
    covered = QVUpdatePathForRelevantCollections(sSearchCenterRef, nullptr, path.toUtf8().constData());
  } catch (const HierarchicalException& e) {
    mShell.reportEngineError(e, "[SearchCenterController updateFolder:]");
    return false;
  }
  if (!covered) {
    AlertFixWidth::runModalAlertWithMessage(
        Tr("This folder is not part of an existing index"),
        Tr("Use this command to perform a partial index update for the contents of a specific folder."),
        LocalizableTr::tr("Cancel"), QString(), QString());
  }
  return covered;
}

void IndexUpdateCommands::updateRunningIndices() {
  if (!sSearchCenterRef) return;
  try {
    QVUpdateAllRunningIndices(sSearchCenterRef, false);
  } catch (const HierarchicalException& e) {
    mShell.reportEngineError(e, "[SearchCenterController updateRunningIndices:]");
  }
}

void IndexUpdateCommands::abortUpdateRunningIndices() {
  QVCollectionRef collection = LocalIndex::collection();
  if (!collection) return;
  try {
    QVAbortUpdateIndex(collection);
  } catch (const HierarchicalException& e) {
    mShell.reportEngineError(e, "[SearchCenterController abortUpdateRunningIndices:]");
  }
}

// A failed query counts as nothing to abort and is not reported. The state must be at least 200:
// 199 gives false, 200 gives true.
bool IndexUpdateCommands::canAbortUpdate() {
  if (!sSearchCenterRef) return false;
  QVIndexingProgress progress;
  try {
    QVGetSyntheticIndexingProgress(sSearchCenterRef, &progress, false);
  } catch (const HierarchicalException&) {
    return false;
  }
  return progress.state >= 200;
}

void IndexUpdateCommands::rebuildIndex() {
  const int answer = AlertFixWidth::runModalAlertWithMessage(Tr("Do you wish to reindex all your documents?"),
                                                             Tr("This may take a while."), LocalizableTr::tr("OK"),
                                                             LocalizableTr::tr("Cancel"), QString());
  if (answer != Alert::FirstButton) return;
  // Written before the relaunch is requested, so the flag is already set when the program goes
  // down. The rebuild itself is not started here.
  UserDefaults::standardUserDefaults().setBool("rebuildIndexAtStartup", true);
  emit relaunchRequested();
}

void IndexUpdateCommands::listenCollection(QVCollectionRef collection, uint32_t tag, bool success) {
  // Answers for a collection that is no longer the local index, or that come after the search
  // centre has gone, are dropped.
  if (!sSearchCenterRef || collection != LocalIndex::collection()) return;
  try {
    // A tag that matches neither request causes no further query, but a failure is still shown
    // below.
    if (tag == mFirstGetStatusTag) {
      QVIndexingProgress progress;
      mSecondGetStatusTag = QVGetIndexingProgress(collection, &progress);
      if (progress.blacklistChanged == 1) mShell.blacklistUpdated();
      mShell.setCollectionListener(this, collection, mSecondGetStatusTag);
    } else if (tag == mSecondGetStatusTag) {
      QVIndexingProgress progress;  // the figures the second request brought
      QVGetSyntheticIndexingProgress(sSearchCenterRef, &progress, false);
      // Passed on for both outcomes, so a state other than 1 withdraws an earlier disk-full
      // report.
      mShell.indexerDiskFull(progress.state == 1);
    }
  } catch (const HierarchicalException& e) {
    mShell.reportEngineError(e, "[SearchCenterController listenCollection:]");
  }
  // Outside the try block, so the alert also appears when handling the answer threw.
  if (!success) {
    AlertFixWidth::runModalAlertWithMessage(QCoreApplication::translate("PrefsUpdate", "An error occured"),
                                            QString(), LocalizableTr::tr("OK"), QString(), QString());
  }
}
