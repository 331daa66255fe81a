// ClientRegistry: who the query service's clients are. It holds the list of registered
// command receivers, the query listener's slot with its mutex, and the reply path to a
// client, which looks the client up in the listener's connection list before it touches it.
//
// Owned by the QueryService. Safe for concurrent access: the receiver list has its own
// re-entrant mutex, the listener slot its own; a client is touched only while the listener's
// list mutex proves it alive (ConnectionListener::LockAndCheckConnectionThread).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/CMutex.h"
#include "quorvalopen/XMLTree.h"

class IndexerPort;
class QuorvalCommandReceiver;
class QuorvalListener;
class StMutexLocker;

class ClientRegistry {
public:
  explicit ClientRegistry(IndexerPort& port);
  ClientRegistry(const ClientRegistry&) = delete;
  ClientRegistry& operator=(const ClientRegistry&) = delete;

  // The receivers registered now (a receiver registers once its sender runs). Any thread.
  void AddQuorvalCommandReceiver(QuorvalCommandReceiver* receiver);
  // When the list becomes empty and `lastClientMatters` says so, the indexer thread gets a
  // kClientLeft action (the quit-after-update test runs there).
  void RemoveQuorvalCommandReceiver(QuorvalCommandReceiver* receiver);
  int32_t CountQuorvalCommandReceivers();
  // Asked on the leaving client's thread: whether the last client's leave is the indexer's
  // business (an indexer started to update at launch). Set once by the wiring.
  void SetLastClientMatters(std::function<bool()> lastClientMatters) {
    mLastClientMatters = std::move(lastClientMatters);
  }

  // Hands a reply tree to the client that sent `receiver`'s command; it is freed when the
  // client has gone. Any thread but the listener's; never while holding a client's list mutex.
  void PutClientReply(void* receiver, XMLTree reply);
  // The client's peer address under the listener's list lock; "" when it has gone.
  std::string ClientPeerAddress(QuorvalCommandReceiver* client);
  // True when `client` is still connected and is the receiver of that serial number.
  bool ClientStillConnected(QuorvalCommandReceiver* client, uint64_t serial);
  // True (the listener's list mutex left locked in `listLock`) when `client` is still
  // connected; `underListenerLock`, when given, runs first with the live listener while its
  // slot is locked. False with nothing locked otherwise.
  bool LockClient(StMutexLocker& listLock, QuorvalCommandReceiver* client,
                  const std::function<void(QuorvalListener&)>& underListenerLock = nullptr);

  // The listener slot: the listener stores itself there and clears it when its thread ends.
  QuorvalListener** ListenerSlot() { return &mListener; }
  CMutex& ListenerMutex() { return mListenerMutex; }
  bool ListenerRunning();
  // Asks the listener to stop (the caller then waits for its slot to empty).
  void AbortListener();

private:
  IndexerPort& mPort;
  std::function<bool()> mLastClientMatters;
  std::vector<QuorvalCommandReceiver*> mQuorvalCommandReceivers;
  CMutex mQuorvalCommandReceiversMutex{true};
  QuorvalListener* mListener = nullptr;
  CMutex mListenerMutex;
};
