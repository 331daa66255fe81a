// IndexerActionLoop: an in-process Indexer's action loop on a thread of its own, as the
// indexer thread runs it, from construction until Stop (or destruction); a last action wakes
// it to stop. For benchmarks and tests that drive the query service in process. The indexer
// must outlive it.
#pragma once

#include <mxml.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "main/Indexer.h"
#include "core/IndexerAction.h"

namespace testsupport {

class IndexerActionLoop {
public:
  explicit IndexerActionLoop(Indexer& indexer)
      : mIndexer(indexer), mThread([this] {
          while (!mStop.load()) {
            int64_t duration = 0;
            std::string label;
            mIndexer.HandleNextActionByPriority(duration, label);
          }
        }) {}
  ~IndexerActionLoop() { Stop(); }
  IndexerActionLoop(const IndexerActionLoop&) = delete;
  IndexerActionLoop& operator=(const IndexerActionLoop&) = delete;

  void Stop() {
    if (!mThread.joinable()) return;
    mStop = true;
    IndexerAction::Action wake;
    wake.kind = IndexerAction::Kind::kActionQuery;
    wake.priority = 2;
    wake.tree.reset(mxmlNewElement(MXML_NO_PARENT, "LoopStop"));
    mIndexer.PutAction(std::move(wake));
    mThread.join();
  }

private:
  Indexer& mIndexer;
  std::atomic<bool> mStop{false};  // before mThread: the thread reads it at once
  std::thread mThread;
};

}  // namespace testsupport
