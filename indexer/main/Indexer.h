// Indexer: the process object of an indexer, exactly one per process (one index per process).
//
// Created by indexerMain on the indexer thread and never destroyed. Owned by the indexer
// thread: every field is read and written there only, except the pipes (safe for concurrent
// access), the thread slots and the cached settings tree, each under its own CMutex. Every
// other thread reaches the Indexer only by putting an IndexerAction::Action into the action
// pipe (PutAction) or an exception into the exception pipe (PutException).
//
// The methods are grouped by file: Indexer.cpp (construction), IndexerRun.cpp (start-up,
// shutdown), IndexerLoop.cpp (action pipe, main loop, exception log), IndexerSchedule.cpp,
// IndexerLauncherFiles.cpp (params and results files), IndexerLocations.cpp (location
// records), IndexerSettingsXML.cpp ("IndexSettings"), IndexerConfig.cpp ("Config"),
// IndexerQVDefs.cpp (file-type definitions), IndexerMachine.cpp (machine description).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CrawlerCommandSender.h"
#include "DocumentToAdd.h"
#include "ExtractorPool.h"
#include "ExtractorThread.h"
#include "IndexerAction.h"
#include "IndexerDocData.h"
#include "IndexerDocDataCallbacks.h"
#include "IndexerEnv.h"
#include "IndexerFilters.h"
#include "IndexerPort.h"
#include "IndexerTypes.h"
#include "StarterSettings.h"
#include "bedrock/CMutex.h"
#include "common/CPipe.h"
#include "quorvalopen/XMLNode.h"
#include "toolbelt/HierarchicalException.h"

class ArchiveUploader;
class CLogFile;
class CFileSpec;
class IndexArchiver;
class CNetConnection;
class CThread;
class Quorval;
class QuorvalListener;
class QuorvalCommandReceiver;
class StarterSettingsWatcher;

class Indexer : public IndexerPort {
public:
  using IndexedLocation = ::IndexedLocation;
  using ResumeItem = ::ResumeItem;
  using IndexInfo = ::IndexInfo;
  using IndexSettings = ::IndexSettings;
  using CrawlerQueueElem = ::CrawlerQueueElem;
  using enum IndexingPhase;

  // programPath: argv[0]; arguments: everything after it (paramsFile, resultsFile).
  // `env` answers the time, free space and processor count; it must outlive the Indexer.
  Indexer(const char* programPath, const std::vector<std::string>& arguments,
          IndexerEnv& env = IndexerEnv::Real());
  ~Indexer() override;
  Indexer(const Indexer&) = delete;
  Indexer& operator=(const Indexer&) = delete;

  // ---- life (IndexerRun.cpp) ----
  // The whole life after construction: start-up, main loop, shutdown. Indexer thread only.
  // Throws only what steps before the temporary log is open throw (support folder).
  void Run();
  // The SIGTERM path: logs the signal and asks for an orderly stop with an admin "Quit".
  // Any thread but never signal context (it locks and allocates).
  void Terminate();

  // ---- action pipe and main loop (IndexerLoop.cpp) ----
  // Any thread. The pipe takes a copy; the tree and exception then belong to the indexer.
  void PutAction(const IndexerAction::Action& action) override { mActionPipe.Put(action); }
  // Any thread. The indexer thread owns the exception once it is put.
  void PutException(std::exception* exception) override { mExceptionPipe.Put(exception); }

  // Drains the action pipe into the priority queues, waits for one action when all are
  // empty (up to the next scheduled update, at most 60 s), then handles actions by priority.
  // Never throws: a handler's exception is logged and the loop goes on.
  void HandleNextActionByPriority(int64_t& duration, std::string& label);
  // Runs the handler of one action, then frees its tree and exception (also when the
  // handler throws; the exception then passes on).
  void HandleAction(IndexerAction::Action& action, std::string& label, bool& goOn);
  // Sets the next scheduled update time from the schedule of the settings (0 = none).
  void CalculateNextUpdateTime();
  // Logs the exceptions other threads put; more than 20 in one second set the quit flag.
  void LogExceptionPipe();
  // The one log format of an exception: a time-stamped header naming the place, then one
  // line per level. Nothing is written when the indexer log is not open.
  void LogException(const HierarchicalException& exception, const char* place) override;

  // ---- launcher files (IndexerLauncherFiles.cpp) ----
  void ReadParams();
  // Throws what the file services throw.
  void WriteResultFile(const HierarchicalException* exception);

  // ---- location records (IndexerLocations.cpp) ----
  void ReadLocationFromNode(mxml_node_t* node, IndexedLocation& location);
  void WriteLocationToNode(mxml_node_t* node, const IndexedLocation& location,
                           bool abbreviateHome);
  static bool ReadStringArrayFromNode(mxml_node_t* node, const char* listName,
                                      const char* itemName, std::vector<std::u16string>& list);
  static void WriteStringArrayToNode(mxml_node_t* node, const char* listName,
                                     const char* itemName,
                                     const std::vector<std::u16string>& list);
  static void ParseVersion(const std::string& text, bool isUpperBound, uint8_t& major,
                           uint8_t& minor, uint8_t& bugfix);
  static void LocationForPath(const std::u16string& path, uint32_t fileKinds,
                              int32_t invisibleFlags, bool onlyFileNames,
                              IndexedLocation& location);
  static void GetLocationSignatures(const IndexedLocation& location, std::u16string& signature);
  static bool IdenticalLocationSignatures(const IndexedLocation& a, const IndexedLocation& b);

  // ---- "IndexSettings" element (IndexerSettingsXML.cpp) ----
  // Caller owns the result. Throws what XMLHelper and the crypto services throw.
  mxml_node_t* ExportSettings(const IndexSettings& settings, bool abbreviateHome);
  // `node`'s direct child "IndexSettings" into `settings`; true when it lists locations.
  bool ImportSettings(mxml_node_t* node, IndexSettings& settings);

  // ---- "Config" (IndexerConfig.cpp) ----
  void ReadConfigFile();
  void WriteConfigFile(bool withProcessID);

  // ---- file-type definitions (IndexerQVDefs.cpp) ----
  void UpdateSettingsQVDefs(IndexSettings& settings);
  void UpdateSettingsQVDefs(IndexSettings& settings, const std::string& folder);
  void AddQVDefIfNewAndValid(IndexSettings& settings, const IndexedLocation& location);
  bool RemoveOlderVersionOfQVDefs(IndexSettings& settings, const IndexedLocation& definition,
                                  bool& wasEnabled);
  void RemoveQVDefsForInexistantLocations(IndexSettings& settings);
  static void RemoveDisabledQVDefs(IndexSettings& settings);
  static void CleanupDuplicateQVDefs(IndexSettings& settings);
  static void BuildSortString(const std::string& sortOrder, const std::string& qvDefID,
                              std::string& out);

  // ---- settings snapshot for clients ----
  // Merges the definitions, rebuilds the cached settings tree, drops disabled definitions
  // from the live settings. Indexer thread.
  void PrepareGetSettings();
  // Any thread: a deep copy of the cached tree (an empty "IndexSettings" when none).
  // Caller owns the copy.
  mxml_node_t* CopySettingsNode();

  // The name the process shows for an index package path ("Quorval Indexer (Main Index)").
  static std::string ProcessDisplayName(const std::string& indexPath);

  // ---- crawl queue, sessions and name fields (pipeline/IndexerCrawlQueue.cpp,
  // pipeline/IndexerSessions.cpp, pipeline/IndexerNameFields.cpp). Indexer thread only. ----
  // Queues an update of every enabled location between an update start and end marker,
  // then the archive step. Throws what the index engine throws.
  void HandleUpdate(bool scheduled);
  // Appends one crawl session unless the location is disabled, the disk is short, or the
  // same location waits in the same phase inside the frame being built (behind the last
  // marker). True when the location is queued or already waits there.
  bool QueueCrawlerSession(const IndexedLocation& location, int32_t flags, int32_t phase,
                           const std::u16string& resumePath, int32_t resumeProgress,
                           bool firstOfUpdate);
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
  // Ends an indexer started to update at launch once nothing is left to do.
  void QuitAfterUpdateOnLaunch();
  // True when there is enough free space for the index (cached 10 s unless forced).
  bool CheckAvailbleDiskSpace(bool forceCheck, bool assumeFull);
  // The maximum number of extractor processes.
  int32_t MaxExtractors() const;
  // When the queue needs a turn of the main loop without an action (a crawler start or a
  // free-space check waiting for its retry); 0 = none.
  int64_t CrawlQueueWakeTime();
  int32_t StatusCode() const { return mStatusCode; }
  bool AbortRequested() const { return mAbortRequested; }
  bool CrawlingPaused() const { return mCrawlingPaused; }
  void SetCrawlingPaused(bool paused) { mCrawlingPaused = paused; }
  bool CollectSeenDocuments() const { return mCollectSeenDocuments; }
  // name fields
  static char16_t PathSeparatorOf(const std::u16string& path);
  static void RecomposeKoreanHangulSyllablesFromJamos(std::u16string& text);
  static void ExtractFileNameAndContainerName(const std::u16string& path,
                                              std::u16string& fileName,
                                              std::u16string& containerName,
                                              char16_t separator);
  // The container name of the preference modes (relative to the location, full parent
  // path, or the split's folder name left as it is).
  static void ContainerNameForMode(const std::u16string& path,
                                   const std::u16string& locationPath, char16_t separator,
                                   bool relativeMode, bool fullMode,
                                   std::u16string& containerName);
  void ContainerNameForPath(const std::u16string& path, const std::u16string& locationPath,
                            char16_t separator, std::u16string& containerName) const;
  // test seams of the crawl queue
  // Borrows an open engine (the test keeps it and sets null before it goes).
  void SetEngineForTest(Quorval* engine) { mQuorval = engine; }
  void SetStatusCodeForTest(int32_t code) { mStatusCode = code; }
  void SetExtractorCountForTest(int32_t count) { mExtractorCount = count; }
  void SetUpdateAtLaunchForTest(bool on) { mUpdateAtLaunch = on; }
  void SetBenchLogForTest(CLogFile* log) { mBenchLog = log; }
  // Free bytes of the index volume (replaces the file system's answer).
  void SetFreeSpaceForTest(std::function<uint64_t()> free) { mFreeSpaceForTest = std::move(free); }
  // Replaces the crawler start; the result says whether a crawler runs.
  void SetCrawlerStarterForTest(std::function<bool()> start) { mCrawlerStarterForTest = std::move(start); }
  // Receives each crawler command (and owns its element) while no crawler link exists.
  void SetCrawlerCommandSinkForTest(std::function<void(mxml_node_t*)> sink) {
    mCrawlerCommandSinkForTest = std::move(sink);
  }
  // ---- end of crawl queue, sessions and name fields ----
  // ---- session end: documents under a path, commit (pipeline/IndexerDocsAtPath.cpp,
  // pipeline/IndexerCommit.cpp) ----
  // Appends (unsorted) the IDs of the documents inside `path` and of the one at `path`.
  // Requires an open index; throws the engine's HierarchicalException.
  void GetDocsAtAndInsidePath(const std::u16string& path, std::vector<int>& docs);
  // Commits the engine. A full disk ("Quor" 16) is not thrown: it switches the free-space
  // guard on (status 1, "AbortCrawling") and returns false; the engine is then back at its
  // last commit, and the session that ran is done again once space is freed. Other failures
  // are thrown as HierarchicalException.
  bool Commit();
  // For an engine failure while writing: when it is the full disk, notes that the session's
  // work was not committed and switches the free-space guard on; true then.
  bool NoteDiskFullWhileWriting(const HierarchicalException& e);
  // True when `client` is still connected and is the receiver of that serial number.
  bool ClientStillConnected(QuorvalCommandReceiver* client, uint64_t serial);
  // Removes the documents the update did not see: every one not seen (whole index, empty
  // prunePath) or those at and below prunePath. Sorts mSeenDocuments in place. Requires an
  // open index; throws the engine's HierarchicalException.
  void PruneOrphanDocuments(const std::u16string& prunePath);
  std::vector<int32_t>& SeenDocumentsForTest() { return mSeenDocuments; }
  // ---- end of session end ----
  // ---- found files, adding, session end (pipeline/IndexerCrawlerResults.cpp,
  // pipeline/IndexerFileRef.cpp, pipeline/IndexerAddToIndex.cpp,
  // pipeline/IndexerSessionEnd.cpp). Indexer thread; require an open index; the engine's
  // HierarchicalException passes on. ----
  // Compares one "FileReference" with the index and leaves it, updates its dates or adds it
  // by name. A reference without its required children is ignored.
  void HandleFileRef(mxml_node_t* fileRef, std::string& label);
  // Records a path the crawler could not read (once; "/private/var/..." never).
  void HandlePrivilegeError(mxml_node_t* error);
  // Adds one document (nine texts, then its record); returns its new ID, or -1 when the
  // engine refused it (nothing is then stored). commitSeconds: a periodic commit's duration.
  int32_t AddToIndex(const DocumentToAdd& document, long& commitSeconds);
  // Ends the front crawl session: commit, counts, follow-up phase, pruning at the end marker.
  void TerminateCrawlerSession();
  // ---- end of found files, adding, session end ----
  // ---- extractor threads (pipeline/ExtractorPool.cpp). Indexer thread. ----
  // Hands one file to whichever extractor thread is free; its "FileContent" (or a
  // "BlacklistFile" when the helper failed on it twice) comes back as a crawler-result
  // action. Starts a helper first when one is needed. Never throws.
  void SendExtractCommand(const char* pathUtf8, int timeoutSeconds) {
    mExtractors.SendExtractCommand(pathUtf8, timeoutSeconds);
  }
  // Starts one more extractor process when none is idle and fewer than MaxExtractors() run.
  void StartAnExtractorIfNeeded() { mExtractors.StartAnExtractorIfNeeded(); }
  // Called once per "FileContent" action handled (the count of results still to process).
  void ExtractorResultHandled() { mExtractors.ResultHandled(); }
  // Start-up, once: the maximum number of extractor threads; no thread started yet.
  void PrepareExtractors() { mExtractors.Prepare(); }
  // Shutdown: ends every extractor thread and its helper, and waits for them. Never throws.
  void StopExtractors() { mExtractors.Stop(); }
  // Extractor threads started so far (the ones that ended count too).
  int32_t ExtractorThreadCount() const { return mExtractors.ThreadCount(); }
  // The extractor threads, their pipe, their start and the command sink of tests.
  ExtractorPool& Extractors() { return mExtractors; }
  const std::u16string& ExtractorPath() const { return mExtractorPath; }
  bool KeepProcessIdentity() const { return mKeepProcessIdentity; }
  void SetExtractorPathForTest(const std::u16string& path) { mExtractorPath = path; }
  // ---- end of extractor threads ----
  // ---- extraction queue and extracted contents (pipeline/IndexerExtractionQueue.cpp,
  // pipeline/IndexerFileContent.cpp). Indexer thread; require an open index; the engine's
  // HierarchicalException passes on. ----
  // One found file waiting for its extracted content. Owns its record (released with the
  // element); move-only.
  struct DocExtraction {
    bool Existing = false;       // already indexed: the old version goes once the new is in
    int32_t DocID = 0;           // the existing document's ID; 0 for a new one
    IndexerDocData::Record Data; // the record built from the "FileReference"
    std::u16string LocationPath; // location of the session that found it (container name)

    DocExtraction() = default;
    DocExtraction(DocExtraction&& other) noexcept { *this = std::move(other); }
    DocExtraction& operator=(DocExtraction&& other) noexcept {
      if (this != &other) {
        IndexerDocData::Dealloc(Data);
        Existing = other.Existing;
        DocID = other.DocID;
        Data = other.Data;
        other.Data = IndexerDocData::Record{};
        LocationPath = std::move(other.LocationPath);
      }
      return *this;
    }
    DocExtraction(const DocExtraction&) = delete;
    DocExtraction& operator=(const DocExtraction&) = delete;
    ~DocExtraction() { IndexerDocData::Dealloc(Data); }
  };
  // A client's content request that waits for an extraction of its path. The receiver is
  // not owned and is used only once the listener confirms the client is still there.
  struct ContentQuery {
    QuorvalCommandReceiver* Receiver = nullptr;
    int32_t Tag = 0;
    std::string Path;
  };
  // Seconds an extractor may take on a file of `size` bytes (the "Crawler…Timeout" options).
  int GetExtractionTimeout(long long size);
  // The first queued extraction of pathUtf8 (byte comparison): its index from the front,
  // its record's size and its location path. False (position = queue length) when none.
  bool SearchInExtractionQueue(const std::string& pathUtf8, int& position, long long& size,
                               std::u16string& locationPath);
  // "BlacklistFile": the file is never extracted again (listed once in IgnoredFiles, "Config"
  // written) and its first queued extraction goes; an indexed version of it stays seen.
  void HandleBlacklist(mxml_node_t* element);
  // "FileContent": takes the first queued extraction of the path off the queue and adds the
  // document with its content; the old version of a changed document goes only once the new
  // one is in (a refused add keeps it, and it counts as seen). Without a queued extraction it
  // answers a client waiting for that path.
  void HandleFileContent(mxml_node_t* fileContent, std::string& label);
  // Asks for the extraction of a found file and queues its record (taken over: `record` is
  // left empty).
  void QueueDocExtraction(const std::string& pathUtf8, long long size, bool existing,
                          int32_t docID, IndexerDocData::Record& record,
                          const std::u16string& locationPath);
  // Drops every queued extraction (the crawler process ended).
  void ClearExtractionQueue() { mExtractionQueue.clear(); }
  size_t ExtractionQueueLength() const { return mExtractionQueue.size(); }
  const std::deque<DocExtraction>& ExtractionQueue() const { return mExtractionQueue; }
  // A content request answered by the next "FileContent" of its path.
  void AddContentQuery(const ContentQuery& query) { mContentQueries.push_back(query); }
  const std::vector<ContentQuery>& ContentQueries() const { return mContentQueries; }
  void SetExtractionTimeoutsForTest(int32_t minSeconds, int32_t maxSeconds,
                                    int32_t secondsPerMegabyte) {
    mCrawlerMinTimeout = minSeconds;
    mCrawlerMaxTimeout = maxSeconds;
    mCrawlerTimeoutByMegabyte = secondsPerMegabyte;
  }
  // ---- end of extraction queue and extracted contents ----
  // ---- index package, crawler link (IndexerOpenIndex.cpp, IndexerCloseIndex.cpp,
  // pipeline/IndexerCrawlerLaunch.cpp, pipeline/IndexerCrawlerExit.cpp) ----
  // Opens or creates the engine's index in the package. Throws HierarchicalException
  // (("Indx", 1, 1) when one is open; anything else with ("Indx", 100, 1) added).
  void OpenIndex(const std::string& indexPath);
  // Applies the engine-tuning preferences to the open engine. Requires an open index.
  void ReloadPrefs();
  // Exports a content dictionary when due, closes the index and deletes the engine.
  // Throws ("Indx", 2, 2) when no index is open.
  void CloseIndex();
  // Hands LastUpdateStopDate to the open engine (4 bytes, most significant first); nothing
  // without an open index or a date.
  void StoreLastUpdateDateInEngine();
  // Launches (or reaches) the crawler, greets it and starts both link threads. False when
  // the launch gave no process; the exceptions of the handshake pass on. Indexer thread.
  bool StartCrawlerAndCrawlerThreads();
  void WriteCrawlerParams(std::string& paramsPath);
  // Caller owns the connection; null when the launch gave no process.
  CNetConnection* LaunchAndConnectToCrawler(const std::string& paramsPath,
                                            const std::string& resultPath);
  // The 2001 action: store the resume point, wait for the old link, relaunch.
  void HandleCrawlerExited();
  // True while either link thread exists.
  bool CrawlerLinkRunning();
  // Aborts the command pipe and waits until both link threads have ended.
  void StopCrawlerLink();
  CPipe<CrawlerCommandSender::Command>& CrawlerCommandPipe() { return mCrawlerCommandPipe; }
  CPipe<IndexerAction::Action>& ActionPipe() { return mActionPipe; }
  CPipe<std::exception*>& ExceptionPipe() { return mExceptionPipe; }
  CThread** CrawlerSenderSlot() { return &mCrawlerSender; }
  CMutex* CrawlerSenderMutex() { return &mCrawlerSenderMutex; }
  CThread** CrawlerReceiverSlot() { return &mCrawlerReceiver; }
  CMutex* CrawlerReceiverMutex() { return &mCrawlerReceiverMutex; }
  Quorval* Engine() { return mQuorval; }
  int32_t CrawlerPID() const { return mCrawlerPID; }
  int32_t CrawlerMajorVersion() const { return mCrawlerMajorVersion; }
  int32_t CrawlerMinorVersion() const { return mCrawlerMinorVersion; }
  int32_t IndexMajorVersion() const { return mIndexMajorVersion; }
  const std::u16string& ResumePath() const { return mResumePath; }
  void SetCrawlerPathForTest(const std::u16string& path) { mCrawlerPath = path; }
  void SetCrawlerPortForTest(uint16_t port, bool fixed) {
    mCrawlerPort = port;
    mCrawlerPortIsFixed = fixed;
  }
  void SetLastContentPathForTest(const std::string& path) { mLastContentPath = path; }
  void SetCrawlerWaitBoundsForTest(double portSeconds, double connectSeconds) {
    mCrawlerPortWaitSeconds = portSeconds;
    mCrawlerConnectRetrySeconds = connectSeconds;
  }
  // ---- end of index package, crawler link ----

  // ---- archives (core/IndexerArchive.cpp, core/IndexArchiver.h) ----
  // Asks the engine for an archive of the index in the archive folder (nothing when that
  // folder does not exist). Requires an open index; engine errors pass on. Indexer thread.
  void HandleArchive();
  // The engine's listener (its archive thread): catalogue, then upload or script.
  void ArchiveCreated(Quorval* engine, const char* archivePathUtf8);
  static void UpdateCatalog(const std::u16string& folder);
  // "AbortArchive": the engine's archive, uploads and scripts stop; the catalogue is rewritten.
  void AbortArchive();
  // Null while no uploader runs.
  ArchiveUploader* GetArchiveUploader();
  IndexArchiver& Archiver();
  // ---- end of archives ----

  // ---- access for tests and for the later subsystems ----
  IndexSettings& Settings() { return mSettings; }
  std::vector<ResumeItem>& ResumeList() { return mResumeList; }
  std::vector<IndexInfo>& IndexInfos() { return mIndexInfos; }
  std::deque<CrawlerQueueElem>& CrawlerQueue() { return mCrawlerQueue; }
  const std::string& IndexPath() const { return mIndexPath; }
  const std::string& ProgramPath() const { return mProgramPath; }
  bool QuitRequested() const { return mQuit; }
  int64_t NextUpdateTime() const { return mNextUpdateTime; }
  int32_t IndexerPIDFromConfig() const { return mIndexerPID; }

  void SetIndexPathForTest(const std::string& path) { mIndexPath = path; }
  void SetLogForTest(CLogFile* log) { mLog = log; }
  void SetLogQueryForTest(bool on) { mLogQuery = on; }
  void SetUpdateDatesForTest(int64_t start, int64_t stop) {
    mLastUpdateStartDate = start;
    mLastUpdateStopDate = stop;
  }
  void SetCurrentTimeForTest(std::function<int64_t()> now) { mNowForTest = std::move(now); }
  // Called with each action right before its handler runs.
  void SetActionObserverForTest(std::function<void(const IndexerAction::Action&)> observer) {
    mActionObserverForTest = std::move(observer);
  }
  void SetOSVersionForTest(int major, int minor, int bugfix) {
    mOSVersion[0] = major;
    mOSVersion[1] = minor;
    mOSVersion[2] = bugfix;
  }
  void SetQVDefFoldersForTest(std::vector<std::string> folders) {
    mQVDefFoldersForTest = std::move(folders);
  }
  void SetResumeForTest(const std::u16string& path, int32_t progress) {
    mResumePath = path;
    mResumeProgress = progress;
  }
  int32_t ArchiveUploaderStatus() const { return mArchiveUploaderStatus; }
  uint16_t CrawlerPort() const { return mCrawlerPort; }
  bool CrawlerPortIsFixed() const { return mCrawlerPortIsFixed; }
  int64_t FirstUpdateStopDate() const { return mFirstUpdateStopDate; }
  int64_t LastUpdateStartDate() const { return mLastUpdateStartDate; }
  int64_t LastUpdateStopDate() const { return mLastUpdateStopDate; }
  const std::vector<std::string>& PathsHavingPrivilegeError() const {
    return mPathsHavingPrivilegeError;
  }

  // ---- document records and search (IndexerDocData*.cpp, service/IndexerSearch*.cpp) ----
  // One packed record (IndexerDocData.h has its layout and operations).
  using DocData = IndexerDocData::Record;
  // The record comparator and swapper to hand to the engine at open; set its version from
  // the version the open reports.
  IndexerDocDataCallbacks& DocDataCallbacks() { return mDocDataCallbacks; }
  using Query = IndexerQuery;
  using Filter = IndexerFilter;
  // Query dispatch (service/IndexerHandleQuery.cpp) and the search run
  // (service/IndexerSearch.cpp). Indexer thread; replies go to the client's result pipe.
  // Exceptions of the starter settings and the random service pass on (no reply).
  void GetIndexInfo(int32_t tag, QuorvalCommandReceiver* client);
  void Login(int32_t tag, IndexerAction::Action& action);
  int32_t LoginType();
  // Never throws: a failure is answered with its "Error" code.
  void DoSearch(int32_t tag, const std::vector<Query>& queries, bool orOperator,
                const std::vector<Filter>& filters, const std::string& filterByPath,
                int32_t maxResults, QuorvalCommandReceiver* client);
  // The engine's progress callback: false on time-out or abort of the running search.
  bool SearchProgress(int32_t action, float value);
  // Appends one "Document" element for a result to parent.
  void PrepareResult(int docID, float rank, const char* record, unsigned int size,
                     mxml_node_t* parent);
  // ---- document commands (service/IndexerDocQueries.cpp). Indexer thread; each answers
  // one reply to `client` (dropped when it has gone); the engine's exceptions pass on (no
  // reply). ----
  // Reads the request fields of a document command and calls its handler; false when `name`
  // is none of them.
  bool HandleDocumentQuery(const std::string& name, int32_t tag, mxml_node_t* command,
                           QuorvalCommandReceiver* client);
  void GetDocsData(int32_t tag, const std::vector<int>& ids, QuorvalCommandReceiver* client);
  void GetDocsExcerpt(int32_t tag, std::vector<Query> queries, bool orOperator,
                      const std::vector<int>& ids, int32_t lengthInWords,
                      QuorvalCommandReceiver* client);
  void GetDocsMultipleExcerpt(int32_t tag, std::vector<Query> queries, bool orOperator,
                              const std::vector<int>& ids, const std::vector<std::string>& paths,
                              int32_t lengthInWords, int32_t maxPerDocument, bool sortByRank,
                              int32_t options, QuorvalCommandReceiver* client);
  void GetDocsSpotlightAttributes(int32_t tag, const std::vector<int>& ids,
                                  QuorvalCommandReceiver* client);
  // Answers at once with the stored texts, or queues a fresh extraction (a changed file, or
  // stored content missing) and answers when its result comes (AnswerContentQuery).
  void GetDocContent(int32_t tag, int32_t id, bool skipMainContent, bool extractIfOutdated,
                     QuorvalCommandReceiver* client);
  void GetMultipleDocsContent(int32_t tag, const std::vector<int>& ids,
                              const std::vector<std::string>& paths,
                              QuorvalCommandReceiver* client);
  void GetPartialWordSuggestions(int32_t tag, const std::string& partialWord, bool startingWith,
                                 int32_t maxEditDistance, float rankFactor, int32_t count,
                                 QuorvalCommandReceiver* client);
  void GetQuerySuggestion(int32_t tag, const std::vector<Query>& queries,
                          int32_t maxEditDistance, float rankFactor,
                          QuorvalCommandReceiver* client);
  // The extraction a content request waits for failed: its clients get the path and an
  // empty content rather than no answer.
  void AnswerContentQueryWithoutText(const std::string& pathUtf8);
  // ---- end of document commands ----
  // ---- admin commands (service/IndexerHandleAdmin.cpp). Indexer thread. ----
  // "UpdatePath": one crawl of the path between an update start and end marker (the end
  // marker prunes what the crawl no longer finds there). Nothing without a "Path".
  void HandleUpdatePath(mxml_node_t* command);
  // Empties the privilege-error list and writes "Config".
  void HandleResetPathsHavingPrivilegeError();
  // Applies a "SetSettings" command; false (nothing changed, "Config" not written) when its
  // "IndexSettings" cannot be imported.
  bool HandleSetSettings(mxml_node_t* command);
  // The "GarbageDocuments" element: "Tag", then "Path" and "GarbageFactor" per document the
  // engine reports. Caller owns it.
  mxml_node_t* FindGarbageDocuments(int32_t tag, int32_t uniqueWordsCount);
  // The archive commands of a client (core/IndexerArchiveCommands.cpp): the reply's
  // "Success".
  bool StartArchiveForClient();
  bool AbortArchiveForClient();
  // ---- end of admin commands ----
  // ---- end of document records and search ----
  // ---- query service (service/IndexerService.cpp) ----
  // Start-up: reads the starter settings and starts their watcher.
  void StartStarterSettings();
  // Start-up: makes and starts the query listener; its port goes into mQueryPort.
  void StartQueryListener();
  // Shutdown: asks the listener to stop (the caller then waits for its slot to empty).
  void AbortQueryListener();
  // Action kStarterSettingsFileChanged: re-reads them and applies the remote permission.
  void HandleStarterSettingsChanged(std::string& label);
  // A queued query or admin command that no handler answers yet: a failure reply with its Tag.
  void AnswerUnhandledCommand(IndexerAction::Action& action, bool query);
  // Hands a reply tree to the client that sent `receiver`'s command; frees it when the client
  // has gone. Any thread but the listener's; never while holding a client's list mutex.
  void PutClientReply(void* receiver, mxml_node_t* reply);
  // The client's peer address under the listener's list lock; "" when it has gone.
  std::string ClientPeerAddress(QuorvalCommandReceiver* client);
  // Client registry (re-entrant mutex); any thread.
  void AddQuorvalCommandReceiver(QuorvalCommandReceiver* receiver);
  void RemoveQuorvalCommandReceiver(QuorvalCommandReceiver* receiver);
  int32_t CountQuorvalCommandReceivers();
  // Cached status tree: any thread; a copy the caller owns (an empty "IndexStatus" until the
  // first build). SetStatusNode takes the tree.
  mxml_node_t* CopyStatusNode();
  void SetStatusNode(mxml_node_t* tree);
  // ---- status tree (core/IndexerStatus.cpp). Indexer thread. ----
  // A new "IndexStatus" tree for `task` (QuorvalProtocol::Task); may write the progress line.
  // The caller owns the tree.
  mxml_node_t* DoGetStatus(int32_t task);
  // DoGetStatus, then the result replaces the cached status tree.
  void PrepareGetStatus(int32_t task);
  // Inside a burst of actions handled in one turn: PrepareGetStatus(0) when the state changed
  // since the last tree or a quarter second has passed, so that clients follow every phase.
  void PrepareGetStatusIfDue();
  // Seconds left in the current phase by the progress so far; -1 when it cannot be told.
  int64_t RemainingSeconds() const;
  void SetProgressForTest(int64_t done, int64_t total, int64_t base, int64_t phaseStart) {
    mItemsDone = done;
    mItemsTotal = total;
    mPhaseBase = base;
    mPhaseStartTime = phaseStart;
  }
  // ---- end of status tree ----
  // The cached settings tree becomes a copy of `node`. Any thread.
  void ReplaceSettingsNodeByCopy(mxml_node_t* node);
  // Search abort and progress, shared with the command receivers.
  void AbortSearch(int32_t tag) {
    mAbortSearchTag = tag;
    mAbortSearchFlag = true;
  }
  int32_t AbortSearchTag() const { return mAbortSearchTag.load(); }
  int32_t SearchProgressAction() const { return mSearchProgressAction.load(); }
  float SearchProgressValue() const { return mSearchProgressValue.load(); }
  StarterSettings& GetStarterSettings() { return mStarterSettings; }
  int32_t GetIndexID() const { return mIndexID; }
  CLogFile* GetLog() const override { return mLog; }
  CPipe<IndexerAction::Action>* GetActionPipe() { return &mActionPipe; }
  CPipe<std::exception*>* GetExceptionPipe() { return &mExceptionPipe; }
  QuorvalListener** ListenerSlot() { return &mListener; }
  CMutex& ListenerMutex() { return mListenerMutex; }
  uint16_t QueryPort() const { return mQueryPort; }
  void SetIndexIDForTest(int32_t id) { mIndexID = id; }
  void SetLocalLoginKeyForTest(const std::string& key) { mLocalLoginKey = key; }
  // ---- end of query service ----

private:
  // Current time of the date-time services, in seconds (a test may fix it).
  int64_t Now() const;
  void RunStartup();
  void RunMainPart();
  void RunMainLoop(int64_t loopStart);
  void FinalSteps();
  bool ListenerRunning();
  // The housekeeping sort: runs the engine's sort when it asks for one, between status
  // snapshots with task 1 and task 0. Logs and goes on when it fails.
  void SortIndexIfNeeded();
  void WriteStartBanners();
  void WriteMachineDescription();
  void HandleAdmin(IndexerAction::Action& action, std::string& label, bool& goOn);
  void HandleQuery(IndexerAction::Action& action, std::string& label, bool& goOn);
  void HandleCrawlerResult(IndexerAction::Action& action, std::string& label);
  void HandleArchiveUploaderMessage(IndexerAction::Action& action, std::string& label);
  // The open engine; throws ("Indx", 2, 2) when no index is open.
  Quorval& OpenEngine();
  // The record of a live document, unpacked into fields that point into buffer; false when
  // the ID names none.
  bool ReadDocData(int32_t id, std::vector<char>& buffer, IndexerDocData::Fields& fields);
  // The archive step of an update, and its turn once the update's sessions are done.
  // The engine's automatic compaction once an update is done (pipeline/IndexerSessionEnd.cpp).
  void CompactAfterUpdate();
  void ArchiveAfterUpdate();
  void ArchiveIfUpdateDone();
  void LogUnknownException(const char* place);
  std::vector<std::string> QVDefFolders() const;
  bool LocationFolderExists(const IndexedLocation& location) const;
  bool SystemVersionAdmits(const uint8_t bound[3], bool isLower, bool ignoreZeroMajor) const;
  void ReadConfigTree(mxml_node_t* root);
  void ReadStateElement(mxml_node_t* state);

  // logs
  CLogFile* mLog = nullptr;
  CLogFile* mBenchLog = nullptr;
  std::atomic<CLogFile*> mLogForSignal{nullptr};  // mLog, for the SIGTERM path
  // launch data
  IndexerEnv& mEnv;
  std::string mProgramPath;
  std::vector<std::string> mArguments;
  // run state
  bool mQuit = false;
  int32_t mIndexerPID = 0;
  // Start-up got as far as opening the index: the main loop and the shutdown run.
  bool mIndexReady = false;
  // action pipe and its priority queues (indexer thread only)
  CPipe<IndexerAction::Action> mActionPipe{-1};
  std::vector<std::deque<IndexerAction::Action>*> mPriorityQueues;
  // The last action handled was a client's command: its next one often follows at once.
  bool mLastActionWasQuery = false;
  // listener slot
  QuorvalListener* mListener = nullptr;
  CMutex mListenerMutex;
  // exception pipe and the burst counter
  CPipe<std::exception*> mExceptionPipe{-1};
  int64_t mLastExceptionSecond = 0;
  int32_t mExceptionsInSecond = 0;
  // settings snapshot
  CMutex mSettingsMutex;
  mxml_node_t* mSettingsTree = nullptr;
  // status code: 0 disconnected, 1 disk full, 100 idle, 200.. crawling and indexing
  int32_t mStatusCode = 100;
  int32_t mPublishedStatusCode = -1;  // the state of the last status tree
  int64_t mPublishedStatusAt = 0;     // steady milliseconds of the last status tree
  // update dates
  bool mOrphanFilesNotPruned = false;
  bool mRebuildSkipsFirstUpdateStopDate = false;
  int64_t mFirstUpdateStopDate = 0;
  int64_t mLastUpdateStartDate = 0;
  int64_t mLastUpdateStopDate = 0;
  // crawl queue
  std::deque<CrawlerQueueElem> mCrawlerQueue;
  // archive-upload status
  int32_t mArchiveUploaderStatus = 0;
  int32_t mArchiveUploaderErrorKind = 0;
  int32_t mArchiveUploaderLibcurlError = 0;
  std::string mArchiveUploaderLibcurlErrorDescription;
  int64_t mArchiveBytesDone = 0;
  int64_t mArchiveBytesTotal = 0;
  // archives, their catalogue, the uploader thread (made on first use)
  std::unique_ptr<IndexArchiver> mArchiver;
  // index engine (null while no index is open)
  Quorval* mQuorval = nullptr;
  std::string mContainerPath;
  // params
  std::u16string mCrawlerPath;
  std::u16string mExtractorPath;
  int32_t mExtractorCount = 0;
  std::string mIndexPath;
  bool mSameVolume = false;
  // settings and crawl bookkeeping
  IndexSettings mSettings;
  bool mRebuilt = false;
  std::vector<std::string> mPathsHavingPrivilegeError;
  std::vector<ResumeItem> mResumeList;
  std::u16string mResumePath;
  int32_t mResumeProgress = 0;
  // schedule and disk
  int64_t mNextUpdateTime = 0;
  bool mDiskFull = false;
  int64_t mNextDiskCheckTime = 0;
  // A write of the running session failed for a full disk: what it did is not in the index.
  bool mSessionWriteFailed = false;
  // The last commit failed for a full disk: until one succeeds the guard wants more room
  // than its rule says (what the failed commit could not write).
  bool mLastCommitFailed = false;
  // options
  int32_t mCrawlerMinTimeout = 0;
  int32_t mCrawlerMaxTimeout = 0;
  int32_t mCrawlerTimeoutByMegabyte = 0;
  bool mIgnoreAttributesModificationDate = false;
  std::vector<IndexInfo> mIndexInfos;
  // ports
  uint16_t mCrawlerPort = 0;
  bool mCrawlerPortIsFixed = false;
  uint16_t mQueryPort = 0;
  // launcher texts (the two secrets are never logged)
  std::u16string mCrawlerKeyText;
  std::string mLocalLoginKey;
  std::string mIndexSecret;
  int32_t mIndexID = 0;
  // access: until the starter settings are read from their file, the identity flag stays off
  bool mKeepProcessIdentity = false;
  // flags
  bool mLogQuery = false;
  bool mUpdateAtLaunch = false;
  bool mRebuildSkipsCrawlerQueue = false;
  // One copy of a damaged "Config" per start: a second damaged read in the same run (after
  // a crawler exit) must not replace the copy of what the user had.
  bool mDamagedConfigKept = false;
  // system version read at construction
  int mOSVersion[3] = {0, 0, 0};
  // name preferences
  bool mUseRelativePathForParentFolder = false;
  bool mUseFullPathForParentFolder = false;
  // ---- crawl queue and sessions ----
  void PutCrawlerCommand(mxml_node_t* element);
  bool CrawlerLinkExists();
  bool StartCrawlerForSession();
  void ReadEngineStatistics(int64_t& documents, int64_t& deleted, int64_t& words,
                            int64_t& indexSize, int64_t& temporarySize, int64_t& contents,
                            int64_t& rawFiles);
  void WritePhaseStatistics(int64_t elapsed);
  int64_t mSessionStartTime = 0;
  int64_t mPhaseLogStartTime = 0;  // 0 = no phase is being timed
  int32_t mCurrentPhase = 0;
  bool mPhaseBeganOnEmptyIndex = false;
  int64_t mNextPeriodicCommitTime = 0;
  uint32_t mItemsSeen = 0;
  uint32_t mExtractableItemsSeen = 0;
  bool mCrawlingPaused = false;
  bool mCrawlingDone = false;
  bool mAbortRequested = false;
  bool mCollectSeenDocuments = false;
  bool mPruningUnsafe = false;
  std::vector<int32_t> mSeenDocuments;
  int64_t mItemsDone = 0;
  int64_t mItemsTotal = 0;
  int64_t mItemsNextPhase = 0;
  int64_t mPhaseBase = 0;
  int64_t mPhaseStartTime = 0;
  std::u16string mLastCrawledPath;
  // A crawler that could not be started is tried again no sooner than this.
  int64_t mNextCrawlerStartTry = 0;
  std::function<uint64_t()> mFreeSpaceForTest;
  std::function<bool()> mCrawlerStarterForTest;
  std::function<void(mxml_node_t*)> mCrawlerCommandSinkForTest;
  // ---- end of crawl queue and sessions ----
  // ---- extractor threads ----
  // After the fields it launches with (the params file and the starter settings fill them).
  ExtractorPool mExtractors{mEnv, *this,
                            {mExtractorPath, mIndexPath, mKeepProcessIdentity, mExtractorCount,
                             mQuorval}};
  // ---- end of extractor threads ----
  // ---- extraction queue and extracted contents ----
  std::deque<DocExtraction> mExtractionQueue;
  std::vector<ContentQuery> mContentQueries;
  // Appends docID to the seen documents when the update collects them (phase-0 session).
  void RecordSeenDocument(int32_t docID);
  // The late reply to the first content request waiting for pathUtf8; false when none waits.
  bool AnswerContentQuery(const std::string& pathUtf8, mxml_node_t* fileContent);
  // ---- end of extraction queue and extracted contents ----
  // ---- document records and search ----
  IndexerDocDataCallbacks mDocDataCallbacks;
  IndexerFilters mSearchFilters;
  std::atomic<bool> mAbortSearchFlag{false};
  int32_t mSearchTag = 0;
  int64_t mSearchStartTime = 0;
  float mSearchTimeout = 0;
  bool mSearchBinaryDates = false;
  // ---- end of document records and search ----
  // ---- index package, crawler link ----
  int32_t mIndexMajorVersion = 3;
  int32_t mIndexMinorVersion = 0;
  CPipe<CrawlerCommandSender::Command> mCrawlerCommandPipe{-1};
  CThread* mCrawlerSender = nullptr;
  CMutex mCrawlerSenderMutex;
  CThread* mCrawlerReceiver = nullptr;
  CMutex mCrawlerReceiverMutex;
  int32_t mCrawlerPID = 0;
  int32_t mCrawlerMajorVersion = 0;
  int32_t mCrawlerMinorVersion = 0;
  // The path of the last document whose content was handled: where a relaunched crawler
  // resumes its walk.
  std::string mLastContentPath;
  // A crawler that neither writes its port nor accepts the connection within these is hung.
  double mCrawlerPortWaitSeconds = 60;
  double mCrawlerConnectRetrySeconds = 60;
  // ---- end of index package, crawler link ----
  // query service: starter settings, watcher, client registry, cached status, search state
  StarterSettings mStarterSettings;
  StarterSettingsWatcher* mStarterSettingsWatcher = nullptr;
  std::vector<QuorvalCommandReceiver*> mQuorvalCommandReceivers;
  CMutex mQuorvalCommandReceiversMutex{true};
  CMutex mStatusMutex;
  mxml_node_t* mStatusTree = nullptr;
  // progress line of the status tree
  void WriteProgressLine(int32_t task, int64_t remaining, const std::string& nextExtracted);
  int64_t mNextProgressLogTime = 0;
  int32_t mLastLoggedStatus = 100;
  int32_t mLastLoggedTask = 0;
  std::string mLastProgressPath;
  int64_t mLastProgressPathTime = 0;
  std::atomic<int32_t> mAbortSearchTag{0};
  std::atomic<int32_t> mSearchProgressAction{0};
  std::atomic<float> mSearchProgressValue{0.0f};
  // test seams
  std::function<int64_t()> mNowForTest;
  std::function<void(const IndexerAction::Action&)> mActionObserverForTest;
  std::vector<std::string> mQVDefFoldersForTest;
};
