/*
 * Places the indexed-location editor in the pane's view and connects it to the local index's
 * collection. load() fetches the collection and gives it to the editor; applyChanges() first has
 * the editor apply its changes to that collection and then sends the settings. Without a
 * collection, neither touches the editor.
 */
#include "settings/PreferencePaneFiles.h"

#include <QVBoxLayout>

#include "toolbelt/HierarchicalException.h"
#include "searchcenter/QVCollections.h"
#include "settings/IndexedLocationController.h"
#include "shell/LocalIndex.h"

PreferencePaneFiles::PreferencePaneFiles(Preferences* preferences) : PreferencePane(preferences) {
  mView = new QWidget;
  mView->setObjectName("PreferencesFiles");
  mView->setMinimumSize(640, 460);
  auto* layout = new QVBoxLayout(mView);
  layout->setContentsMargins(0, 9, 0, 0);
  mIndexedLocationController = new IndexedLocationController(this);
  // The controller may have no view, in which case the pane stays empty.
  if (QWidget* editor = mIndexedLocationController->view()) layout->addWidget(editor);
}

// Runs before the base destructor deletes mView, so the controller is shut down while the pane's
// view still exists.
PreferencePaneFiles::~PreferencePaneFiles() {
  mIndexedLocationController->terminateAndRelease();
  delete mIndexedLocationController;
}

void PreferencePaneFiles::load() {
  mCollection = LocalIndex::collection();
  if (mCollection) mIndexedLocationController->loadCollection(mCollection, nullptr);
}

void PreferencePaneFiles::applyChanges() {
  if (!mCollection) return;
  mIndexedLocationController->applyChangesForCollection(mCollection);
  try {
    QVSetCollectionSettings(mCollection);
  } catch (const HierarchicalException&) {
    // The settings never arrived from the indexer: there is nothing of ours to send.
  }
}

void PreferencePaneFiles::blackListOpen() { mIndexedLocationController->blackListOpen(); }
