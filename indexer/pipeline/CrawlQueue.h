// CrawlQueue: the crawl sessions waiting for the crawler, and the start of each one. Updates
// of all locations are framed by a start and an end marker (the end marker prunes what the
// update did not see); a session starts when the indexer is idle, the disk has room and a
// crawler runs; the statistics of a phase are written when its last session has ended.
// Indexer thread only. The queue itself and the session's counters live in the CrawlState
// it shares with the session end and the adding of documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/CrawlState.h"
#include "core/IndexerTypes.h"
#include "common/QuorvalProtocol.h"

typedef struct _mxml_node_s mxml_node_t;
class CLogFile;
class CrawlerLink;
class IndexerEnv;
class IndexerPort;
class Quorval;

// What the crawl queue asks of the other parts of the indexer; the wiring sets every one.
struct CrawlQueueHooks {
  // Writes "Config" (with the process ID).
  std::function<void()> writeConfig;
  // Re-reads the starter settings before a session is queued; may throw (then logged).
  std::function<void()> readStarterSettings;
  // The engine-tuning preferences, applied before an update (an index is open).
  std::function<void()> reloadPrefs;
  // The archive step of an update, and its turn once the update's sessions are done.
  std::function<void()> archiveAfterUpdate;
  std::function<void()> archiveIfUpdateDone;
  // The maximum of extractor processes, and the extractor threads started so far.
  std::function<int32_t()> maxExtractors;
  std::function<int32_t()> extractorThreadCount;
  // Location records.
  std::function<bool(const IndexedLocation&, const IndexedLocation&)> identicalLocations;
  std::function<void(const std::u16string& path, uint32_t fileKinds, int32_t invisibleFlags,
                     bool onlyFileNames, IndexedLocation& location)>
      locationForPath;
  std::function<void(mxml_node_t* node, const char* listName, const char* itemName,
                     const std::vector<std::u16string>& list)>
      writeStringArray;
};

class CrawlQueue {
public:
  // Every reference is the indexer's and outlives the queue; `engine` is null while no index
  // is open, `benchLog` while no benchmark log is open.
  CrawlQueue(IndexerEnv& env, IndexerPort& port, CrawlState& crawl, Quorval*& engine,
             IndexSettings& settings, std::vector<ResumeItem>& resumeList,
             const std::string& indexPath, const bool& sameVolume, CLogFile*& benchLog,
             CrawlerLink& link);
  CrawlQueue(const CrawlQueue&) = delete;
  CrawlQueue& operator=(const CrawlQueue&) = delete;
  void SetHooks(CrawlQueueHooks hooks) { mHooks = std::move(hooks); }

  // Queues an update of every enabled location between an update start and end marker,
  // then the archive step. Throws what the index engine throws.
  void HandleUpdate(bool scheduled);
  // Appends one crawl session unless the location is disabled, the disk is short, or the
  // same location waits in the same phase inside the frame being built (behind the last
  // marker). True when the location is queued or already waits there.
  bool QueueCrawlerSession(const IndexedLocation& location, int32_t flags, int32_t phase,
                           const std::u16string& resumePath, int32_t resumeProgress,
                           bool firstOfUpdate);
  // Queues the update of one path (`location` made for it): a frame of its own (a start
  // marker, the session, an end marker that prunes what the session did not see there), or,
  // when the last frame of the queue is such a frame that has not started and walks with the
  // same settings, one more path of that frame, so that a burst of path updates is one
  // crawler session and one commit. Throws what the index engine throws.
  void QueuePathUpdate(const IndexedLocation& location);
  // Queues every enabled entry of the resume list, then empties it.
  void ProcessResumeList();
  // Writes the statistics of a phase that ended, then starts the front session when the
  // indexer is idle. A crawler that cannot be started keeps the session queued; the start
  // is tried again after a pause. Never throws for a failed crawler start.
  void CheckCrawlerQueue(bool restartClock);
  void AbortAndRemoveAllLocationsFromQueue();
  void AbortAndRemoveLocationFromQueue(const IndexedLocation& location);
  // The crawler's pause: "ResumeCrawling" once the extraction queue is short enough.
  void CheckCrawlerBackPressure(size_t extractionQueueLength);
  // True when there is enough free space for the index (cached 10 s unless forced).
  bool CheckAvailbleDiskSpace(bool forceCheck, bool assumeFull);
  // When the queue needs a turn of the main loop without an action (a crawler start or a
  // free-space check waiting for its retry); 0 = none.
  int64_t CrawlQueueWakeTime();
  // The engine's counts; all 0 while no index is open.
  void ReadEngineStatistics(int64_t& documents, int64_t& deleted, int64_t& words,
                            int64_t& indexSize, int64_t& temporarySize, int64_t& contents,
                            int64_t& rawFiles);

  std::deque<CrawlerQueueElem>& CrawlerQueue() { return mCrawl.Queue; }
  QuorvalProtocol::StatusKind StatusCode() const { return mCrawl.StatusCode; }
  bool AbortRequested() const { return mCrawl.AbortRequested; }
  bool CrawlingPaused() const { return mCrawl.CrawlingPaused; }
  void SetCrawlingPaused(bool paused) { mCrawl.CrawlingPaused = paused; }
  bool CollectSeenDocuments() const { return mCrawl.CollectSeenDocuments; }
  void SetStatusCodeForTest(QuorvalProtocol::StatusKind code) { mCrawl.StatusCode = code; }
  std::vector<int32_t>& SeenDocumentsForTest() { return mCrawl.SeenDocuments; }

private:
  void WritePhaseStatistics(int64_t elapsed);

  IndexerEnv& mEnv;
  IndexerPort& mPort;
  CrawlState& mCrawl;
  Quorval*& mQuorval;
  IndexSettings& mSettings;
  std::vector<ResumeItem>& mResumeList;
  const std::string& mIndexPath;
  const bool& mSameVolume;
  CLogFile*& mBenchLog;
  CrawlerLink& mLink;
  CrawlQueueHooks mHooks;

  int64_t mNextDiskCheckTime = 0;
  int64_t mPhaseLogStartTime = 0;  // 0 = no phase is being timed
  int32_t mCurrentPhase = 0;
  bool mPhaseBeganOnEmptyIndex = false;
  // A crawler that could not be started is tried again no sooner than this.
  int64_t mNextCrawlerStartTry = 0;
  // Paths merged into a waiting frame are written to "Config" at most this often
  // (QueuePathUpdate), and at the latest when their session starts.
  static constexpr int64_t kMergeConfigMicros = 500000;
  int64_t mLastMergeConfigWrite = 0;
  bool mMergedPathsUnsaved = false;
};
