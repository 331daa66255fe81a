// SourceEvents: the engine's source events answered with their alerts and dialogs: a server
// that shares nothing, an encrypted index's password, an index that could not start,
// disconnections and failed connections, logins; and the first source that became
// available. Owned by the shell controller; main thread only (the engine's callback only
// posts to it).
#pragma once

#include <QObject>

#include "searchcenter/QVTypes.h"

class HierarchicalException;
class ServerDialogs;

class SourceEvents : public QObject {
  Q_OBJECT
public:
  // `dialogs` asks logins and passwords and must outlive this object.
  explicit SourceEvents(ServerDialogs& dialogs, QObject* parent = nullptr);

  // Registers with the engine (its callback posts a reading to the main thread).
  void registerWith(QVSearchCenterRef center);
  // Reads and answers every pending event. A dialog of one event runs a nested event loop;
  // a reading asked meanwhile does nothing, the loop below takes the later events.
  void readEvents();

signals:
  // The local indexer stopped and the user wants it back.
  void relaunchIndexerRequested();
  // The user chose to quit.
  void quitRequested();
  // A source with a collection became available for the first time (once).
  void firstSourceAvailable();
  void engineErrorOccurred(const HierarchicalException& error, const QString& place);

private:
  static void engineCallback(void* engine, void* context);
  void handleSourceEvent(QVSourceRef source, QVErrorCode error, QVDisconnectReason reason, QVTrustRef trust);
  void delayedSuggestRebootAlert();

  ServerDialogs& mDialogs;
  bool mReadingSourceEvents = false;
  bool mSuggestRebootAlertPending = false;
  bool mFirstSourceNotified = false;
};
