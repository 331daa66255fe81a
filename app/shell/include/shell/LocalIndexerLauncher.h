// LocalIndexerLauncher: the local indexer's launch through the engine and its outcome: alerts
// for a failure (quit, send a report, or rebuild an index that cannot be opened) and, once it
// runs, an update of the local index when it has an enabled location (files may have changed
// while the application was closed). Owned by the shell controller; main thread only (the
// engine's callback only posts to it).
#pragma once

#include <QObject>
#include <memory>

#include "searchcenter/QVTypes.h"

class EngineIdlePump;
class HierarchicalException;
class UpdateAtLaunch;

class LocalIndexerLauncher : public QObject {
  Q_OBJECT
public:
  // `pump` delivers the index settings' arrival and must outlive this object.
  explicit LocalIndexerLauncher(EngineIdlePump& pump, QObject* parent = nullptr);
  ~LocalIndexerLauncher() override;

  // Launches the indexer, crawler and extractor of the helper folder on the main index
  // (rebuilt when asked); nothing without a search-center handle.
  void launchIndexer(bool rebuild);
  // The launch's outcome (error 0: running and logged in), with its alerts.
  void launchNotification(int error, int reason);
  // Asks the local starter and the indexers to quit.
  void quitAgents();
  // Termination: no update is asked any more.
  void stop();

signals:
  // The launch ended; emitted before its alerts.
  void launched(int error, int reason);
  // The user chose to quit in a failure's alert.
  void quitRequested();
  void engineErrorOccurred(const HierarchicalException& error, const QString& place);

private:
  static void launchNotificationCallback(void* engine, void* context, QVErrorCode error, QVDisconnectReason reason);
  void updateLocalIndexAtLaunch();

  EngineIdlePump& mPump;
  std::unique_ptr<UpdateAtLaunch> mUpdateAtLaunch;
};
