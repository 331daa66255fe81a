#include "service/ClientRegistry.h"

#include <algorithm>
#include <utility>

#include <mxml.h>

#include "core/IndexerAction.h"
#include "core/IndexerPort.h"
#include "service/QuorvalCommandReceiver.h"
#include "service/QuorvalListener.h"
#include "bedrock/StMutexLocker.h"
#include "quorvalopen/XMLTree.h"

ClientRegistry::ClientRegistry(IndexerPort& port) : mPort(port) {}

void ClientRegistry::AddQuorvalCommandReceiver(QuorvalCommandReceiver* receiver) {
  StMutexLocker lock(mQuorvalCommandReceiversMutex);
  mQuorvalCommandReceivers.push_back(receiver);
}

void ClientRegistry::RemoveQuorvalCommandReceiver(QuorvalCommandReceiver* receiver) {
  StMutexLocker lock(mQuorvalCommandReceiversMutex);
  auto& list = mQuorvalCommandReceivers;
  list.erase(std::remove(list.begin(), list.end(), receiver), list.end());
  // The quit-after-update test reads the crawl queue and the status, which belong to the
  // indexer thread: it runs there, on an action.
  if (!list.empty() || !mLastClientMatters || !mLastClientMatters()) return;
  IndexerAction::Action action;
  action.kind = IndexerAction::Kind::kClientLeft;
  action.priority = 1;
  try {
    mPort.PutAction(std::move(action));
  } catch (...) {
    // The indexer is stopping (its pipe was aborted): nothing left to decide.
  }
}

int32_t ClientRegistry::CountQuorvalCommandReceivers() {
  StMutexLocker lock(mQuorvalCommandReceiversMutex);
  return int32_t(mQuorvalCommandReceivers.size());
}

void ClientRegistry::PutClientReply(void* receiver, XMLTree reply) {
  if (!reply) return;
  StMutexLocker listLock(static_cast<CMutex*>(nullptr));
  auto* client = static_cast<QuorvalCommandReceiver*>(receiver);
  if (!LockClient(listLock, client)) return;
  if (CPipe<XMLTree>* pipe = client->GetResultPipe()) {
    try {
      pipe->Put(std::move(reply));
    } catch (...) {
    }
  }
}

// The client may have left while its search ran: its address is read only while it is
// surely still in the listener's list.
std::string ClientRegistry::ClientPeerAddress(QuorvalCommandReceiver* client) {
  StMutexLocker listLock(static_cast<CMutex*>(nullptr));
  if (!LockClient(listLock, client)) return std::string();
  return client->PeerAddress();
}

bool ClientRegistry::ClientStillConnected(QuorvalCommandReceiver* client, uint64_t serial) {
  StMutexLocker listLock(static_cast<CMutex*>(nullptr));
  // In the list, the receiver is alive (it is deleted only after leaving it, under its
  // mutex), so its serial may be read.
  return LockClient(listLock, client) && client->Serial() == serial;
}

bool ClientRegistry::LockClient(StMutexLocker& listLock, QuorvalCommandReceiver* client,
                                const std::function<void(QuorvalListener&)>& underListenerLock) {
  StMutexLocker listenerLock(mListenerMutex);
  if (!mListener || !client || !mListener->LockAndCheckConnectionThread(listLock, client)) {
    return false;
  }
  if (underListenerLock) underListenerLock(*mListener);
  return true;
}

bool ClientRegistry::ListenerRunning() {
  StMutexLocker lock(mListenerMutex);
  return mListener != nullptr;
}

void ClientRegistry::AbortListener() {
  StMutexLocker lock(mListenerMutex);
  if (mListener) mListener->Abort();
}
