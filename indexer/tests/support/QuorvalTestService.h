// QuorvalTestService: an Indexer object (not running its loop) with a real query listener on
// a loopback port, logging into a file of its own. Test helper: the tests play the indexer
// thread themselves (HandleNextActionByPriority), so they see every queued action.
//
// Owned by one test. The destructor stops the listener and waits for every client thread to
// end before the Indexer goes.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../TestIndexerEnv.h"
#include "main/Indexer.h"
#include "service/QuorvalCommandReceiver.h"
#include "service/QuorvalListener.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/StMutexLocker.h"
#include "testsupport/TempFolder.h"

namespace testsupport {

// Polls `condition` every 10 ms until it holds or `seconds` pass; returns its last value.
inline bool WaitUntil(const std::function<bool()>& condition, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct QuorvalTestService {
  TempFolder folder;
  CLogFile log;
  TestIndexerEnv env;
  Indexer indexer{"/opt/quorval/bin/QVFileIndexer", {}, env};

  // acceptRemote: a listener bound to every address and open to remote peers; otherwise the
  // indexer's own start (local only, as the default starter settings say).
  explicit QuorvalTestService(bool acceptRemote = false) {
    log.OpenLogFile(CFileSpec(folder.Join("service.log")));
    indexer.SetLogForTest(&log);
    if (!acceptRemote) {
      indexer.Parts().service.StartQueryListener();
      return;
    }
    StMutexLocker lock(indexer.Parts().service.Clients().ListenerMutex());
    auto* listener = new QuorvalListener(indexer.Parts().service, indexer, true);
    mRemotePort = listener->GetPort();
    listener->SetLog(&log);
    listener->Start();
  }
  ~QuorvalTestService() {
    StopListener();
    WaitUntil([] { return QuorvalCommandReceiver::LiveCount() == 0; }, 30);
    indexer.SetLogForTest(nullptr);
  }
  uint16_t Port() { return mRemotePort ? mRemotePort : indexer.Parts().service.QueryPort(); }
  // Runs `action` on the live listener under the indexer's listener mutex.
  void WithListener(const std::function<void(QuorvalListener&)>& action) {
    StMutexLocker lock(indexer.Parts().service.Clients().ListenerMutex());
    if (QuorvalListener* listener = *indexer.Parts().service.Clients().ListenerSlot()) action(*listener);
  }
  std::string Log() const { return ReadWholeFile(folder.Join("service.log")); }
  bool ListenerRunning() {
    StMutexLocker lock(indexer.Parts().service.Clients().ListenerMutex());
    return *indexer.Parts().service.Clients().ListenerSlot() != nullptr;
  }
  // Asks the listener to stop and waits until its thread has ended.
  bool StopListener() {
    indexer.Parts().service.AbortQueryListener();
    return WaitUntil([this] { return !ListenerRunning(); });
  }
  // The live command receivers (a snapshot: use only while they surely live).
  std::vector<QuorvalCommandReceiver*> Clients() {
    std::vector<QuorvalCommandReceiver*> out;
    StMutexLocker lock(indexer.Parts().service.Clients().ListenerMutex());
    QuorvalListener* listener = *indexer.Parts().service.Clients().ListenerSlot();
    if (!listener) return out;
    StMutexLocker listLock(static_cast<CMutex*>(nullptr));
    for (CThread* thread : *listener->GetConnectionThreadList(listLock)) {
      out.push_back(dynamic_cast<QuorvalCommandReceiver*>(thread));
    }
    return out;
  }
  // Plays the indexer thread until an action named `sentinel` (queued here, after everything
  // already in the pipe) has been handled; returns "kind name" of each action handled before.
  std::vector<std::string> DrainActions() {
    std::vector<std::string> seen;
    bool done = false;
    indexer.Parts().loop.SetActionObserverForTest([&](const IndexerAction::Action& action) {
      const char* name = action.tree ? mxmlGetElement(action.tree.get()) : "";
      if (std::string(name) == "DrainSentinel") {
        done = true;
        return;
      }
      seen.push_back(std::to_string(int32_t(action.kind)) + " " + name);
    });
    IndexerAction::Action sentinel;
    sentinel.kind = IndexerAction::Kind::kActionQuery;
    // In the queries' own queue, behind every query (the indexing work may run between
    // them) and admin command.
    sentinel.priority = 1;
    sentinel.tree.reset(mxmlNewElement(MXML_NO_PARENT, "DrainSentinel"));
    indexer.PutAction(std::move(sentinel));
    while (!done) {
      int64_t duration = 0;
      std::string label;
      indexer.HandleNextActionByPriority(duration, label);
    }
    indexer.Parts().loop.SetActionObserverForTest(nullptr);
    return seen;
  }

private:
  uint16_t mRemotePort = 0;
};

}  // namespace testsupport
