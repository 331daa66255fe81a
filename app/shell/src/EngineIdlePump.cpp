/*
 * Gives the engine its idle time on the Qt event loop and passes finished command results to the
 * listeners waiting for them. A request is queued to idle, which starts a 10 ms timer; when that
 * fires, delayedIdle runs one pass that calls the engine and then drains its collection and server
 * results. Listeners are matched by object and tag, and each registration serves for one result.
 */
#include "shell/EngineIdlePump.h"

#include <QMetaObject>
#include <algorithm>

#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/CommandResultListener.h"
#include "toolbelt/HierarchicalException.h"

// The lambdas copy the center reference, so it must stay valid for as long as these calls are in
// use.
EngineIdlePump::EngineCalls EngineIdlePump::callsFor(QVSearchCenterRef center) {
  EngineCalls calls;
  calls.idle = [center] { QVIdle(center); };
  calls.nextCollectionResult = [center](QVCollectionRef* collection, uint32_t* tag,
                                        uint8_t* success) {
    return QVGetNextCollectionCommandResult(center, collection, tag, success);
  };
  calls.nextServerResult = [center](QVServerSettingsRef* server, uint32_t* tag) {
    return QVGetNextServerCommandResult(center, server, tag);
  };
  return calls;
}

EngineIdlePump::EngineIdlePump(QObject* parent) : QObject(parent) {
  mTimer.setSingleShot(true);
  mTimer.setInterval(10);
  connect(&mTimer, &QTimer::timeout, this, &EngineIdlePump::delayedIdle);
}

// Queued even on the same thread, so the engine's callback returns at once and the pass never runs
// inside it.
void EngineIdlePump::requestIdle() {
  QMetaObject::invokeMethod(this, &EngineIdlePump::idle, Qt::QueuedConnection);
}

// The context has to be the pump itself, since it is cast back without a check.
void EngineIdlePump::idleCallback(void*, void* context) {
  static_cast<EngineIdlePump*>(context)->requestIdle();
}

void EngineIdlePump::idle() {
  if (!mCalls.idle) return;
  mTimer.start();  // re-arms: only the last of several quick requests acts
}

void EngineIdlePump::delayedIdle() {
  mTimer.stop();
  // Tested again because the calls may have been taken away while the timer was running.
  if (!mCalls.idle) return;
  try {
    runPass();
  } catch (const HierarchicalException& e) {
    // Results not drained stay in the engine for the next pass.
    emit passFailed(e);
  }
}

void EngineIdlePump::runPass() {
  ++mPasses;
  mCalls.idle();
  QVCollectionRef collection = nullptr;
  uint32_t tag = 0;
  uint8_t success = 0;
  while (mCalls.nextCollectionResult && mCalls.nextCollectionResult(&collection, &tag, &success)) {
    auto it = std::find_if(mCollectionListeners.begin(), mCollectionListeners.end(),
                           [&](const CollectionItem& item) {
                             return item.collection == collection && item.tag == tag;
                           });
    // A result that nobody registered for is taken from the engine and dropped.
    if (it == mCollectionListeners.end()) continue;
    CommandResultListener* listener = it->listener;
    // Removed before the call, since the listener may add or remove registrations and so
    // invalidate the iterator.
    mCollectionListeners.erase(it);
    listener->listenCollection(collection, tag, success != 0);
  }
  QVServerSettingsRef server = nullptr;
  while (mCalls.nextServerResult && mCalls.nextServerResult(&server, &tag)) {
    auto it = std::find_if(mServerListeners.begin(), mServerListeners.end(),
                           [&](const ServerItem& item) {
                             return item.server == server && item.tag == tag;
                           });
    if (it == mServerListeners.end()) continue;
    CommandResultListener* listener = it->listener;
    mServerListeners.erase(it);
    listener->listenServer(server, tag);
  }
}

void EngineIdlePump::setCollectionListener(CommandResultListener* listener,
                                           QVCollectionRef collection, uint32_t tag) {
  mCollectionListeners.push_back({collection, tag, listener});
}

// Drops all collection registrations of this listener. The pump holds plain pointers, so a
// listener must be removed here, and from the server list, before it is destroyed.
void EngineIdlePump::removeCollectionListener(CommandResultListener* listener) {
  std::erase_if(mCollectionListeners,
                [&](const CollectionItem& item) { return item.listener == listener; });
}

void EngineIdlePump::setServerListener(CommandResultListener* listener, QVServerSettingsRef server,
                                       uint32_t tag) {
  mServerListeners.push_back({server, tag, listener});
}

void EngineIdlePump::removeServerListener(CommandResultListener* listener) {
  std::erase_if(mServerListeners, [&](const ServerItem& item) { return item.listener == listener; });
}
