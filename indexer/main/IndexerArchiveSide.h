// IndexerArchiveSide: the indexer's archives. Makes the IndexArchiver (its catalogue, the
// uploader thread) on first use, hands it the index's settings for an archive or an abort, and
// holds an archive asked for during an update until the update's sessions are done. Indexer
// thread only; the uploader thread reaches the indexer through the two pipes.
#pragma once

#include <exception>
#include <memory>

#include "core/IndexerAction.h"
#include "common/CPipe.h"

class IndexArchiver;
class IndexerPort;
class Quorval;
struct CrawlState;
struct IndexSettings;
struct LaunchData;

class IndexerArchiveSide {
public:
  // Every reference is the indexer's and outlives this: the engine pointer (null while no
  // index is open), the package path of the launch, the live settings and the crawl state.
  IndexerArchiveSide(IndexerPort& port, CPipe<std::exception*>& exceptionPipe,
                     CPipe<IndexerAction::Action>& actionPipe, Quorval*& engine,
                     const LaunchData& launch, const IndexSettings& settings,
                     const CrawlState& crawl);
  ~IndexerArchiveSide();
  IndexerArchiveSide(const IndexerArchiveSide&) = delete;
  IndexerArchiveSide& operator=(const IndexerArchiveSide&) = delete;

  IndexArchiver& Archiver();
  // Asks the engine for an archive of the index in the archive folder (nothing when that
  // folder does not exist). Throws ("Indx", 2, 2) without an open index; engine errors pass on.
  void HandleArchive();
  // "AbortArchive": the engine's archive, uploads and scripts stop; the catalogue is rewritten.
  void AbortArchive();
  // The archive step of an update, and its turn once the update's sessions are done.
  void ArchiveAfterUpdate();
  void ArchiveIfUpdateDone();
  // The archive commands of a client ("ArchiveIndex", "AbortArchive"): the reply's "Success"
  // says whether the archive could be asked for or stopped (the log says why not).
  bool StartArchiveForClient();
  bool AbortArchiveForClient();
  // Shutdown: the uploader thread ends (nothing when no archiver was made).
  void StopUploader();

private:
  IndexerPort& mPort;
  CPipe<std::exception*>& mExceptionPipe;
  CPipe<IndexerAction::Action>& mActionPipe;
  Quorval*& mQuorval;
  const LaunchData& mLaunch;
  const IndexSettings& mSettings;
  const CrawlState& mCrawl;
  std::unique_ptr<IndexArchiver> mArchiver;
};
