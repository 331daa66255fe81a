// EngineIdlePump: turns the engine's idle requests into idle passes on the main thread and
// hands the results of asynchronous commands to the listeners that registered for them.
//
// requestIdle() may be called on any thread; it only posts to the main thread, where each
// request re-arms one single-shot pass 10 ms later, so that requests closer than that
// collapse into one pass. Passes also run inside modal dialogs (Qt timers fire in every
// nested event loop). A pass: the engine's idle step, then every finished collection
// command to the first registration with the same handle and tag (taken out of the table
// before the call), then the same for server commands; a result without a registration is
// dropped. Listeners may register or remove registrations while they are called.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

#include "searchcenter/QVTypes.h"

class CommandResultListener;
class HierarchicalException;

class EngineIdlePump : public QObject {
  Q_OBJECT
public:
  // What a pass calls of the engine; the defaults call the search center's QV functions.
  struct EngineCalls {
    std::function<void()> idle;
    std::function<bool(QVCollectionRef*, uint32_t*, uint8_t*)> nextCollectionResult;
    std::function<bool(QVServerSettingsRef*, uint32_t*)> nextServerResult;
  };
  static EngineCalls callsFor(QVSearchCenterRef center);

  explicit EngineIdlePump(QObject* parent = nullptr);
  void setEngineCalls(EngineCalls calls) { mCalls = std::move(calls); }
  void clearEngineCalls() { mCalls = {}; mTimer.stop(); }

  // Thread-safe: asks the main thread for a pass (the engine's idle callback).
  void requestIdle();
  static void idleCallback(void* engine, void* context);

  // One pass now (also called directly).
  void delayedIdle();
  int passCount() const { return mPasses; }

  // Tables: one-shot registrations, in registration order, duplicates allowed.
  void setCollectionListener(CommandResultListener* listener, QVCollectionRef collection,
                             uint32_t tag);
  void removeCollectionListener(CommandResultListener* listener);
  void setServerListener(CommandResultListener* listener, QVServerSettingsRef server,
                         uint32_t tag);
  void removeServerListener(CommandResultListener* listener);

signals:
  // An engine error ended a pass (the shell reports it); emitted on the main thread.
  void passFailed(const HierarchicalException& error);

private:
  void idle();
  void runPass();

  struct CollectionItem {
    QVCollectionRef collection;
    uint32_t tag;
    CommandResultListener* listener;
  };
  struct ServerItem {
    QVServerSettingsRef server;
    uint32_t tag;
    CommandResultListener* listener;
  };

  EngineCalls mCalls;
  QTimer mTimer;
  std::vector<CollectionItem> mCollectionListeners;
  std::vector<ServerItem> mServerListeners;
  int mPasses = 0;
};
