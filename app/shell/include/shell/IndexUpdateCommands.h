// IndexUpdateCommands: the Indexing menu's commands through the engine: update the local
// index, update one folder in the indices that cover it, update every running index, stop
// the updates, and rebuild (the application relaunches itself to rebuild at start-up).
// After an update it follows the local index's progress twice, to pass a blacklist change
// and the disk-full state on to the shell. Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include "shell/CommandResultListener.h"

class EngineIdlePump;
class SearchCenterController;

class IndexUpdateCommands : public QObject, public CommandResultListener {
  Q_OBJECT
public:
  // `shell` (which owns the idle pump) must outlive this object.
  explicit IndexUpdateCommands(SearchCenterController& shell);
  ~IndexUpdateCommands() override;

  void updateIndex();
  // Asks for a folder ("Update"), then updateFolder(path).
  void chooseFolderToUpdate(QWidget* parent);
  // False (and "This folder is not part of an existing index") when no index covers it.
  bool updateFolder(const QString& path);
  void updateRunningIndices();
  void abortUpdateRunningIndices();
  // While something is indexed (the overall state is 200 or more).
  static bool canAbortUpdate();
  // "Do you wish to reindex all your documents?"; on OK the index is rebuilt at the next
  // start and the application relaunches itself.
  void rebuildIndex();

  void listenCollection(QVCollectionRef collection, uint32_t tag, bool success) override;

signals:
  // The rebuild was confirmed: the shell relaunches the application.
  void relaunchRequested();

private:
  SearchCenterController& mShell;
  uint32_t mFirstGetStatusTag = 0;
  uint32_t mSecondGetStatusTag = 0;
};
