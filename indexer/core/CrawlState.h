// CrawlState: the record of the crawl that runs and of the updates, shared by the parts of
// the indexer that start sessions, add what a session finds, end it and report the status.
// Indexer thread only; the Indexer owns it and hands each part a reference.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/IndexerTypes.h"
#include "common/QuorvalProtocol.h"

struct CrawlState {
  // The crawl queue: markers and sessions; the front session is the one that runs.
  std::deque<CrawlerQueueElem> Queue;
  // 0 disconnected, 1 disk full, 100 idle, 200.. crawling and indexing.
  QuorvalProtocol::StatusKind StatusCode = QuorvalProtocol::StatusKind::kIdle;

  // the running session
  int64_t SessionStartTime = 0;
  int64_t NextPeriodicCommitTime = 0;
  uint32_t ItemsSeen = 0;
  uint32_t ExtractableItemsSeen = 0;
  bool CrawlingPaused = false;
  bool CrawlingDone = false;
  bool AbortRequested = false;
  std::u16string LastCrawledPath;
  // The path of the last document whose content was handled: where a relaunched crawler
  // resumes its walk.
  std::string LastContentPath;

  // the running update: the documents it saw, for the pruning at its end marker
  bool CollectSeenDocuments = false;
  bool PruningUnsafe = false;
  std::vector<int32_t> SeenDocuments;

  // progress of the phase, for the status
  int64_t ItemsDone = 0;
  int64_t ItemsTotal = 0;
  int64_t ItemsNextPhase = 0;
  int64_t PhaseBase = 0;
  int64_t PhaseStartTime = 0;

  // free-space guard
  bool DiskFull = false;
  // A write of the running session failed for a full disk: what it did is not in the index.
  bool SessionWriteFailed = false;
  // The last commit failed for a full disk: until one succeeds the guard wants more room
  // than its rule says (what the failed commit could not write).
  bool LastCommitFailed = false;

  // update dates
  bool OrphanFilesNotPruned = false;
  int64_t FirstUpdateStopDate = 0;
  int64_t LastUpdateStartDate = 0;
  int64_t LastUpdateStopDate = 0;
};
