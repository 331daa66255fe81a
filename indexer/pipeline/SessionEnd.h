// SessionEnd: the end of a crawl session and of an update. Commits the engine, records the
// location's counts, queues the contents phase behind a names-only phase, and at an update's
// end marker removes the documents whose files the update did not see. A full disk while
// writing is no failure: the session stays queued and is done again once space is freed.
// Indexer thread only; requires an open index; the engine's HierarchicalException passes on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CrawlState.h"
#include "core/IndexerTypes.h"

class CrawlQueue;
class HierarchicalException;
class IndexerDocDataCallbacks;
class IndexerEnv;
class IndexerPort;
class Quorval;

// What the session end asks of the other parts of the indexer; the wiring sets every one.
struct SessionEndHooks {
  // Writes "Config" (with the process ID).
  std::function<void()> writeConfig;
  // A new status tree for the task (QuorvalProtocol::Task), so that clients follow.
  std::function<void(int32_t task)> prepareGetStatus;
  // Location records.
  std::function<void(const IndexedLocation&, std::u16string& signature)> locationSignature;
  std::function<bool(const IndexedLocation&, const IndexedLocation&)> identicalLocations;
};

class SessionEnd {
public:
  // Every reference is the indexer's and outlives this; `engine` is null while no index is
  // open; the version numbers are the open index's.
  SessionEnd(IndexerEnv& env, IndexerPort& port, CrawlState& crawl, Quorval*& engine,
             IndexSettings& settings, std::vector<IndexInfo>& indexInfos, CrawlQueue& queue,
             IndexerDocDataCallbacks& docDataCallbacks, const int32_t& indexMajorVersion,
             const int32_t& indexMinorVersion);
  SessionEnd(const SessionEnd&) = delete;
  SessionEnd& operator=(const SessionEnd&) = delete;
  void SetHooks(SessionEndHooks hooks) { mHooks = std::move(hooks); }

  // Ends the front crawl session: commit, counts, follow-up phase, pruning at the end marker.
  void TerminateCrawlerSession();
  // Commits the engine. A full disk ("Quor" 16) is not thrown: it switches the free-space
  // guard on (status 1, "AbortCrawling") and returns false; the engine is then back at its
  // last commit, and the session that ran is done again once space is freed. Other failures
  // are thrown as HierarchicalException.
  bool Commit();
  // For an engine failure while writing: when it is the full disk, notes that the session's
  // work was not committed and switches the free-space guard on; true then.
  bool NoteDiskFullWhileWriting(const HierarchicalException& e);
  // Appends (unsorted) the IDs of the documents inside `path` and of the one at `path`.
  void GetDocsAtAndInsidePath(const std::u16string& path, std::vector<int>& docs);
  // Removes the documents the update did not see: every one not seen (whole index, no
  // paths) or those at and below each of `prunePaths`. Sorts the seen documents in place.
  // Returns how many documents went.
  size_t PruneOrphanDocuments(const std::vector<std::u16string>& prunePaths);

private:
  // The engine's automatic compaction once an update is done; logs and goes on on failure.
  void CompactAfterUpdate();

  IndexerEnv& mEnv;
  IndexerPort& mPort;
  CrawlState& mCrawl;
  Quorval*& mQuorval;
  IndexSettings& mSettings;
  std::vector<IndexInfo>& mIndexInfos;
  CrawlQueue& mQueue;
  IndexerDocDataCallbacks& mDocDataCallbacks;
  const int32_t& mIndexMajorVersion;
  const int32_t& mIndexMinorVersion;
  SessionEndHooks mHooks;
};
