// The Indexer's side of the query service: starter settings and their watcher, the query
// listener's start and stop, the client registry, the cached status tree and the reply path
// to a client.
#include <algorithm>
#include <utility>
#include <mxml.h>

#include "Indexer.h"
#include "QuorvalCommandReceiver.h"
#include "QuorvalListener.h"
#include "StarterSettingsWatcher.h"
#include "bedrock/CLogFile.h"
#include "bedrock/StMutexLocker.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

void Indexer::StartStarterSettings() {
  mStarterSettings.ReadStarterSettings();
  mKeepProcessIdentity = mStarterSettings.KeepProcessIdentity();
  // The watcher gets the address of its slot. A failed start empties the slot before the object is
  // freed, so it is not left pointing at freed memory.
  auto* watcher = new StarterSettingsWatcher(&mStarterSettingsWatcher, nullptr, this);
  try {
    watcher->Start();
  } catch (...) {
    mStarterSettingsWatcher = nullptr;
    delete watcher;
    throw;
  }
}

void Indexer::StartQueryListener() {
  // Held until the start has succeeded or been undone: AbortQueryListener and PutClientReply take
  // the same mutex, so they cannot meet a listener that is made but not yet started.
  StMutexLocker lock(mListenerMutex);
  auto* listener = new QuorvalListener(&mListener, &mListenerMutex, this,
                                       mStarterSettings.AllowsRemoteConnectionForSource(mIndexID));
  mQueryPort = listener->GetPort();
  listener->SetLog(mLog);
  try {
    listener->Start();
  } catch (...) {
    mListener = nullptr;
    delete listener;
    mQueryPort = 0;
    throw;
  }
}

void Indexer::AbortQueryListener() {
  StMutexLocker lock(mListenerMutex);
  if (mListener) mListener->Abort();
}

void Indexer::HandleStarterSettingsChanged(std::string& label) {
  label = "kStarterSettingsFileChanged";
  if (mLog && mLog->IsOpen()) mLog->TimedLog("%s\n", label.c_str());
  mStarterSettings.ReadStarterSettings();
  StMutexLocker lock(mListenerMutex);
  // A listener made later gets the permission through its constructor in StartQueryListener. The
  // settings were read before the lock, so replies waiting for this mutex are not held up by it.
  if (mListener) {
    mListener->SetAcceptRemoteConnections(
        mStarterSettings.AllowsRemoteConnectionForSource(mIndexID));
  }
}

// Builds a failure reply. A query's answer element takes the command's own name and carries tag 0
// when the command had none; an admin result leaves the tag out in that case.
void Indexer::AnswerUnhandledCommand(IndexerAction::Action& action, bool query) {
  if (!action.sender || !action.tree.get()) return;
  const char* name = mxmlGetElement(action.tree.get());
  int32_t tag = 0;
  const bool hasTag = XMLHelper::GetInt(action.tree.get(), QP::tag, tag);
  mxml_node_t* reply = nullptr;
  if (query) {
    reply = mxmlNewElement(MXML_NO_PARENT, QP::quorvalQueryResult);
    mxml_node_t* answer = XMLHelper::AddElement(reply, name ? name : "Unknown");
    XMLHelper::AddInt(answer, QP::tag, tag);
    XMLHelper::AddInt(answer, QP::error, QP::kSearchErrorOther);
  } else {
    reply = mxmlNewElement(MXML_NO_PARENT, QP::quorvalAdminResult);
    mxml_node_t* result = XMLHelper::AddElement(reply, QP::result);
    if (hasTag) XMLHelper::AddInt(result, QP::resultTag, tag);
    XMLHelper::AddBool(result, QP::resultSuccess, false);
  }
  PutClientReply(action.sender, reply);
}

// Takes ownership of the tree at once, so it is freed on each path that does not deliver it. The
// receiver may belong to a client that has left: it must not be dereferenced before the connection
// check has found it.
void Indexer::PutClientReply(void* receiver, mxml_node_t* tree) {
  if (!tree) return;
  XMLTree reply(tree);
  StMutexLocker listenerLock(mListenerMutex);
  StMutexLocker listLock(static_cast<CMutex*>(nullptr));
  auto* client = static_cast<QuorvalCommandReceiver*>(receiver);
  if (mListener && client && mListener->LockAndCheckConnectionThread(listLock, client)) {
    // The check has filled listLock, which began without a mutex. The receiver's destructor needs
    // the list mutex, so the client outlives the Put and the listener mutex can go.
    listenerLock.Unlock();
    if (CPipe<XMLTree>* pipe = client->GetResultPipe()) {
      try {
        pipe->Put(std::move(reply));
      } catch (...) {
      }
    }
  }
}

void Indexer::AddQuorvalCommandReceiver(QuorvalCommandReceiver* receiver) {
  StMutexLocker lock(mQuorvalCommandReceiversMutex);
  mQuorvalCommandReceivers.push_back(receiver);
}

void Indexer::RemoveQuorvalCommandReceiver(QuorvalCommandReceiver* receiver) {
  StMutexLocker lock(mQuorvalCommandReceiversMutex);
  auto& list = mQuorvalCommandReceivers;
  // A receiver that is not in the list leaves it unchanged. With mUpdateAtLaunch set and two
  // clients registered, the first to leave posts nothing; the second empties the list and
  // kClientLeft goes out.
  list.erase(std::remove(list.begin(), list.end(), receiver), list.end());
  // The quit-after-update test reads the crawl queue and the status, which belong to the
  // indexer thread: it runs there, on an action.
  if (!list.empty() || !mUpdateAtLaunch) return;
  IndexerAction::Action action;
  action.kind = IndexerAction::Kind::kClientLeft;
  action.priority = 1;
  try {
    mActionPipe.Put(std::move(action));
  } catch (...) {
    // The indexer is stopping (its pipe was aborted): nothing left to decide.
  }
}

int32_t Indexer::CountQuorvalCommandReceivers() {
  StMutexLocker lock(mQuorvalCommandReceiversMutex);
  return int32_t(mQuorvalCommandReceivers.size());
}

// The caller owns the result. It is a copy because SetStatusNode may delete the cached tree as
// soon as the lock is gone.
mxml_node_t* Indexer::CopyStatusNode() {
  StMutexLocker lock(mStatusMutex);
  if (!mStatusTree) return mxmlNewElement(MXML_NO_PARENT, QP::indexStatus);
  return XMLHelper::DuplicateTree(mStatusTree, nullptr);
}

// Takes ownership of the tree, which must not be the one already cached. Null empties the cache.
void Indexer::SetStatusNode(mxml_node_t* tree) {
  StMutexLocker lock(mStatusMutex);
  if (mStatusTree) mxmlDelete(mStatusTree);
  mStatusTree = tree;
}

void Indexer::ReplaceSettingsNodeByCopy(mxml_node_t* node) {
  // A "SetSettings" command holds the tree; the cache keeps the tree alone, as "GetSettings"
  // answers it.
  mxml_node_t* settings = node ? XMLHelper::GetElement(node, QP::indexSettings) : nullptr;
  if (node && !settings && mxmlGetElement(node) &&
      std::string(mxmlGetElement(node)) == QP::indexSettings) {
    settings = node;
  }
  if (!settings) return;
  // Copied before the lock, which then covers just the swap; the node itself stays the caller's.
  mxml_node_t* copy = XMLHelper::DuplicateTree(settings, nullptr);
  StMutexLocker lock(mSettingsMutex);
  if (mSettingsTree) mxmlDelete(mSettingsTree);
  mSettingsTree = copy;
}
