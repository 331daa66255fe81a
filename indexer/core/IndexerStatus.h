// IndexerStatus: the "IndexStatus" tree that administration clients read. The indexer thread
// publishes what it shows after each turn of the main loop and around long engine operations
// (sort, commit); the first reader after a change builds the tree, which is cached under its
// own mutex, so that a client never waits for the indexer thread. Publishing also writes the
// periodic progress line of the indexer log.
//
// The progress and the publishing belong to the indexer thread; the cached tree is built,
// read and replaced by any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <mxml.h>

#include "bedrock/CMutex.h"
#include "common/QuorvalProtocol.h"
#include "core/StatusShown.h"
#include "quorvalopen/XMLTree.h"

class CLogFile;
class IndexerSettingsStore;
class Quorval;
struct CrawlState;

class IndexerStatus {
public:
  // What a tree tells besides the crawl state and the store's state.
  struct Facts {
    Quorval* Engine = nullptr;  // null while no index is open
    std::string NextExtracted;  // path of the next queued extraction; "" when none
    int64_t Now = 0;            // seconds
    CLogFile* Log = nullptr;
  };

  // The status and progress come from `crawl`, the kept state from `store`.
  IndexerStatus(const IndexerSettingsStore& store, const CrawlState& crawl)
      : mStore(store), mCrawl(crawl) {}
  IndexerStatus(const IndexerStatus&) = delete;
  IndexerStatus& operator=(const IndexerStatus&) = delete;

  // The status codes of a running update: crawling, indexing, updating.
  static bool Running(QuorvalProtocol::StatusKind status);

  // Seconds left in the current phase by the progress so far; -1 when it cannot be told.
  int64_t RemainingSeconds(int64_t now) const;

  // A new "IndexStatus" tree for `task` (QuorvalProtocol::Task); may write the progress line.
  XMLTree DoGetStatus(int32_t task, const Facts& facts);
  // DoGetStatus, then the result replaces the cached status tree (kept when it would show
  // the same).
  void PrepareGetStatus(int32_t task, const Facts& facts);
  // Inside a burst of actions handled in one turn: a new tree is due when the state changed
  // since the last one or a quarter second has passed, so that clients follow every phase.
  bool StatusDue() const;

  // Any thread: a copy (an empty "IndexStatus" until the first build).
  XMLTree CopyStatusNode();
  // Any thread: the tree becomes the cached one (the next publishing builds its own again).
  void SetStatusNode(XMLTree tree);

private:
  StatusShown GatherShown(int32_t task, const Facts& facts) const;
  void InstallStatusNode(XMLTree tree);
  void WriteProgressLine(int32_t task, int64_t remaining, const std::string& nextExtracted,
                         const Facts& facts);

  const IndexerSettingsStore& mStore;
  const CrawlState& mCrawl;
  int32_t mPublishedStatusCode = -1;  // the state of the last status tree
  int64_t mPublishedStatusAt = 0;     // steady milliseconds of the last status tree
  // progress line of the log
  int64_t mNextProgressLogTime = 0;
  QuorvalProtocol::StatusKind mLastLoggedStatus = QuorvalProtocol::StatusKind::kIdle;
  int32_t mLastLoggedTask = 0;
  std::string mLastProgressPath;
  int64_t mLastProgressPathTime = 0;
  StatusShown mShown;  // what the cached tree shows, once published
  std::atomic<bool> mShownPublished = false;  // cleared by a tree set from outside
  CMutex mStatusMutex;
  XMLTree mStatusTree;
  // What was published last and is not in mStatusTree yet (mTreeStale); guarded by the mutex.
  StatusShown mUnbuiltShown;
  bool mTreeStale = false;
};
