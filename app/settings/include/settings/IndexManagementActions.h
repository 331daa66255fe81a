// IndexManagementActions: what the buttons and the contextual menu of the index management
// window do to its selected node: create an index, add an existing index package, close
// (forget) or delete an index, remove a server, forget its login. Owned by its
// SettingsController, whose selection it acts on; the controller hands it each source event
// so that a new index is launched and selected, and an index waiting to stop is removed
// once it has. Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include "searchcenter/QVTypes.h"

class SettingsController;
struct QVSourceInfos;

class IndexManagementActions : public QObject {
  Q_OBJECT
public:
  explicit IndexManagementActions(SettingsController& controller);

  void newCollection();
  void openCollection();
  // Adds an index package at folder/name to the selected server: replace (erase what is
  // there) or use existing (keep it) decide when a package exists; with neither the user
  // is asked. The engine reports the new index, which is launched and selected.
  void newCollectionWithPath(const QString& folder, const QString& name, bool replaceExisting, bool useExisting);
  // Close (forget, files kept) or delete (files erased, after a question) the selected
  // index; a running one is asked to quit first and goes once it has stopped.
  void removeCollectionAndDeleteFiles(bool deleteFiles);
  void deleteCollection() { removeCollectionAndDeleteFiles(true); }
  void closeCollection() { removeCollectionAndDeleteFiles(false); }
  void removeServer();
  void resetLogin();

  // A source the engine listed for the first time: true when it is the index just asked
  // for (it is launched here, and the window selects it).
  bool adoptNewSource(QVSourceRef source, const QVSourceInfos& infos);
  // A source's changed infos: the index waiting to stop is removed once it has.
  void sourceChanged(QVSourceRef source, const QVSourceInfos& infos);

private:
  void deleteCollectionSource(QVSourceRef source, bool deleteFiles);

  SettingsController& mController;
  bool mWaitingForNewCollection = false;
  QVSourceRef mDeleteSourceWhenStopped = nullptr;  // kept as its source: the node may go first
  bool mDeleteFilesWhenStopped = false;
};
