// Indexer: the process object of an indexer, exactly one per process (one index per process).
//
// Created by indexerMain on the indexer thread and never destroyed. Owned by the indexer
// thread: every field is read and written there only, except the pipes (safe for concurrent
// access), the thread slots and the cached settings tree, each under its own CMutex. Every
// other thread reaches the Indexer only by putting an IndexerAction::Action into the action
// pipe (PutAction) or an exception into the exception pipe (PutException).
//
// The methods are grouped by file: Indexer.cpp (construction), IndexerRun.cpp (start-up,
// shutdown), IndexerLoop.cpp (action pipe, main loop, exception log), IndexerStore.cpp (the
// launcher files, the settings store and the status tree), IndexerArchive.cpp (archives).
// "Config", the settings and the definitions are the IndexerSettingsStore's; the status tree
// and the progress are the IndexerStatus's.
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

#include "CrawlQueue.h"
#include "CrawlState.h"
#include "CrawlerLink.h"
#include "DocumentAdder.h"
#include "DocumentToAdd.h"
#include "ExtractionQueue.h"
#include "ExtractorPool.h"
#include "ExtractorThread.h"
#include "FoundFiles.h"
#include "IndexPackage.h"
#include "IndexerAction.h"
#include "IndexerDocData.h"
#include "IndexerDocDataCallbacks.h"
#include "IndexerEnv.h"
#include "AdminActions.h"
#include "IndexerPort.h"
#include "IndexerSettingsStore.h"
#include "IndexerStatus.h"
#include "IndexerTypes.h"
#include "NameFields.h"
#include "QueryService.h"
#include "ServiceHost.h"
#include "SessionEnd.h"
#include "bedrock/CMutex.h"
#include "common/CPipe.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLNode.h"
#include "toolbelt/HierarchicalException.h"

class CLogFile;
class CFileSpec;
class IndexArchiver;
class CNetConnection;
class CThread;
class Quorval;
class QuorvalCommandReceiver;

class Indexer : public IndexerPort, private ServiceHost, private AdminActions {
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
  void PutAction(IndexerAction::Action&& action) override { mActionPipe.Put(std::move(action)); }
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

  // ---- launcher files, "Config", settings snapshot (main/IndexerStore.cpp; the work is
  // the LauncherParams' and the IndexerSettingsStore's) ----
  void ReadParams();
  // Throws what the file services throw.
  void WriteResultFile(const HierarchicalException* exception);
  void ReadConfigFile();
  // Then hands the last update date to the engine.
  void WriteConfigFile(bool withProcessID);
  void PrepareGetSettings() { mSettingsStore.PrepareGetSettings(); }
  // Any thread; the caller owns the copy.
  mxml_node_t* CopySettingsNode() { return mSettingsStore.CopySettingsNode(); }
  IndexerSettingsStore& SettingsStore() { return mSettingsStore; }
  IndexSettings& Settings() { return mSettingsStore.Settings(); }

  // The name the process shows for an index package path ("Quorval Indexer (Main Index)").
  static std::string ProcessDisplayName(const std::string& indexPath);

  // ---- crawl queue, sessions and name fields (pipeline/CrawlQueue.h, pipeline/NameFields.h),
  // session end (pipeline/SessionEnd.h). Indexer thread only. ----
  void HandleUpdate(bool scheduled) { mQueue.HandleUpdate(scheduled); }
  bool QueueCrawlerSession(const IndexedLocation& location, int32_t flags, int32_t phase,
                           const std::u16string& resumePath, int32_t resumeProgress,
                           bool firstOfUpdate) {
    return mQueue.QueueCrawlerSession(location, flags, phase, resumePath, resumeProgress,
                                      firstOfUpdate);
  }
  void ProcessResumeList() { mQueue.ProcessResumeList(); }
  void CheckCrawlerQueue(bool restartClock) { mQueue.CheckCrawlerQueue(restartClock); }
  void AbortAndRemoveAllLocationsFromQueue() { mQueue.AbortAndRemoveAllLocationsFromQueue(); }
  void AbortAndRemoveLocationFromQueue(const IndexedLocation& location) {
    mQueue.AbortAndRemoveLocationFromQueue(location);
  }
  bool CheckAvailbleDiskSpace(bool forceCheck, bool assumeFull) {
    return mQueue.CheckAvailbleDiskSpace(forceCheck, assumeFull);
  }
  int64_t CrawlQueueWakeTime() { return mQueue.CrawlQueueWakeTime(); }
  // Ends an indexer started to update at launch once nothing is left to do.
  void QuitAfterUpdateOnLaunch();
  // The maximum number of extractor processes.
  int32_t MaxExtractors() const;
  void TerminateCrawlerSession() { mSessionEnd.TerminateCrawlerSession(); }
  bool Commit() { return mSessionEnd.Commit(); }
  bool NoteDiskFullWhileWriting(const HierarchicalException& e) {
    return mSessionEnd.NoteDiskFullWhileWriting(e);
  }
  CrawlState& Crawl() { return mCrawl; }
  CrawlQueue& Queue() { return mQueue; }
  SessionEnd& SessionEnding() { return mSessionEnd; }
  // test seams of the crawl queue
  // Borrows an open engine (the test keeps it and sets null before it goes).
  void SetEngineForTest(Quorval* engine) { mQuorval = engine; }
  void SetExtractorCountForTest(int32_t count) { mExtractorCount = count; }
  void SetUpdateAtLaunchForTest(bool on) { mUpdateAtLaunch = on; }
  void SetBenchLogForTest(CLogFile* log) { mBenchLog = log; }
  // ---- end of crawl queue, sessions and name fields ----
  // True when `client` is still connected and is the receiver of that serial number.
  bool ClientStillConnected(QuorvalCommandReceiver* client, uint64_t serial);
  // ---- found files, adding (pipeline/FoundFiles.h, pipeline/DocumentAdder.h). Indexer
  // thread; require an open index; the engine's HierarchicalException passes on. ----
  void HandleFileRef(mxml_node_t* fileRef, std::string& label) {
    mFoundFiles.HandleFileRef(fileRef, label);
  }
  void HandlePrivilegeError(mxml_node_t* error) { mFoundFiles.HandlePrivilegeError(error); }
  int32_t AddToIndex(const DocumentToAdd& document, long& commitSeconds) {
    return mAdder.AddToIndex(document, commitSeconds);
  }
  // ---- end of found files, adding ----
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
  // ---- extraction queue and extracted contents (pipeline/ExtractionQueue.h). Indexer
  // thread; require an open index; the engine's HierarchicalException passes on. ----
  using DocExtraction = ::DocExtraction;
  using ContentQuery = ::ContentQuery;
  int GetExtractionTimeout(long long size) { return mExtraction.GetExtractionTimeout(size); }
  void HandleBlacklist(mxml_node_t* element) { mExtraction.HandleBlacklist(element); }
  void HandleFileContent(mxml_node_t* fileContent, std::string& label) {
    mExtraction.HandleFileContent(fileContent, label);
  }
  // The queue, the content requests waiting for an extraction and their test seams.
  ExtractionQueue& Extraction() { return mExtraction; }
  // ---- end of extraction queue and extracted contents ----
  // ---- index package, crawler link (pipeline/IndexPackage.h, pipeline/CrawlerLink.h) ----
  void OpenIndex(const std::string& indexPath) { mPackage.OpenIndex(indexPath); }
  void CloseIndex() { mPackage.CloseIndex(); }
  void StoreLastUpdateDateInEngine() { mPackage.StoreLastUpdateDateInEngine(); }
  // The 2001 action: store the resume point, wait for the old link, relaunch.
  void HandleCrawlerExited();
  void StopCrawlerLink() { mLink.StopCrawlerLink(); }
  CrawlerLink& Link() { return mLink; }
  CPipe<IndexerAction::Action>& ActionPipe() { return mActionPipe; }
  CPipe<std::exception*>& ExceptionPipe() { return mExceptionPipe; }
  Quorval* Engine() { return mQuorval; }
  int32_t IndexMajorVersion() const { return mIndexMajorVersion; }
  const std::u16string& ResumePath() const { return mSettingsStore.ResumePath(); }
  void SetCrawlerPathForTest(const std::u16string& path) { mCrawlerPath = path; }
  void SetCrawlerPortForTest(uint16_t port, bool fixed) {
    mSettingsStore.Options().CrawlerPort = port;
    mSettingsStore.Options().CrawlerPortIsFixed = fixed;
  }
  // ---- end of index package, crawler link ----

  // ---- archives (main/IndexerArchive.cpp, core/IndexArchiver.h) ----
  // Asks the engine for an archive of the index in the archive folder (nothing when that
  // folder does not exist). Requires an open index; engine errors pass on. Indexer thread.
  void HandleArchive();
  // "AbortArchive": the engine's archive, uploads and scripts stop; the catalogue is rewritten.
  void AbortArchive();
  IndexArchiver& Archiver();
  // ---- end of archives ----

  // ---- access for tests and for the later subsystems ----
  const std::string& IndexPath() const { return mIndexPath; }
  const std::string& ProgramPath() const { return mProgramPath; }
  bool QuitRequested() const { return mQuit; }
  int64_t NextUpdateTime() const { return mNextUpdateTime; }

  void SetIndexPathForTest(const std::string& path) { mIndexPath = path; }
  void SetLogForTest(CLogFile* log) { mLog = log; }
  void SetUpdateDatesForTest(int64_t start, int64_t stop) {
    mCrawl.LastUpdateStartDate = start;
    mCrawl.LastUpdateStopDate = stop;
  }
  // Called with each action right before its handler runs.
  void SetActionObserverForTest(std::function<void(const IndexerAction::Action&)> observer) {
    mActionObserverForTest = std::move(observer);
  }
  int64_t FirstUpdateStopDate() const { return mCrawl.FirstUpdateStopDate; }
  int64_t LastUpdateStartDate() const { return mCrawl.LastUpdateStartDate; }
  int64_t LastUpdateStopDate() const { return mCrawl.LastUpdateStopDate; }

  // ---- query service (service/QueryService.h; main/IndexerServiceHost.cpp: what it reads of
  // the index and the cached trees; main/IndexerAdminActions.cpp: what admin commands change).
  // Its handlers run on the indexer thread; its threads hold the port and the service. ----
  QueryService& Service() { return mService; }
  const QueryService& Service() const { return mService; }
  // One packed record (IndexerDocData.h has its layout and operations).
  using DocData = IndexerDocData::Record;
  // The record comparator and swapper to hand to the engine at open; set its version from
  // the version the open reports.
  IndexerDocDataCallbacks& DocDataCallbacks() { return mDocDataCallbacks; }
  bool HandleSetSettings(mxml_node_t* command) override;
  void HandleUpdatePath(mxml_node_t* command) override;
  void HandleResetPathsHavingPrivilegeError() override;
  // The archive commands of a client (main/IndexerArchive.cpp): the reply's "Success".
  bool StartArchiveForClient() override;
  bool AbortArchiveForClient() override;
  // Cached status tree: any thread; a copy the caller owns (an empty "IndexStatus" until the
  // first build).
  mxml_node_t* CopyStatusNode() override;
  // ---- status tree (main/IndexerStore.cpp, core/IndexerStatus.h). Indexer thread. ----
  // A new "IndexStatus" tree for `task` (QuorvalProtocol::Task); the caller owns it.
  mxml_node_t* DoGetStatus(int32_t task);
  // DoGetStatus, then the result replaces the cached status tree.
  void PrepareGetStatus(int32_t task);
  // PrepareGetStatus(0) when IndexerStatus::StatusDue says so.
  void PrepareGetStatusIfDue();
  void SetProgressForTest(int64_t done, int64_t total, int64_t base, int64_t phaseStart) {
    mCrawl.ItemsDone = done;
    mCrawl.ItemsTotal = total;
    mCrawl.PhaseBase = base;
    mCrawl.PhaseStartTime = phaseStart;
  }
  IndexerStatus& Status() { return mStatus; }
  // ---- end of status tree ----
  // The cached settings tree becomes a copy of `node`. Any thread.
  void ReplaceSettingsNodeByCopy(mxml_node_t* node) override {
    mSettingsStore.ReplaceSettingsNodeByCopy(node);
  }
  CLogFile* GetLog() const override { return mLog; }
  // ---- end of query service ----

private:
  // Current time of the environment, in seconds.
  int64_t Now() const;
  void RunStartup();
  void RunMainPart();
  void RunMainLoop(int64_t loopStart);
  void FinalSteps();
  // The housekeeping sort: runs the engine's sort when it asks for one, between status
  // snapshots with task 1 and task 0. Logs and goes on when it fails.
  void SortIndexIfNeeded();
  void WriteStartBanners();
  void HandleAdmin(IndexerAction::Action& action, std::string& label, bool& goOn);
  void HandleQuery(IndexerAction::Action& action, std::string& label, bool& goOn);
  void HandleCrawlerResult(IndexerAction::Action& action, std::string& label);
  void HandleArchiveUploaderMessage(IndexerAction::Action& action, std::string& label);
  // The archive step of an update, and its turn once the update's sessions are done.
  void ArchiveAfterUpdate();
  void ArchiveIfUpdateDone();
  void LogUnknownException(const char* place);
  // What the status tree tells besides the progress and the settings store.
  IndexerStatus::Facts StatusFacts();

  // logs
  CLogFile* mLog = nullptr;
  CLogFile* mBenchLog = nullptr;
  std::atomic<CLogFile*> mLogForSignal{nullptr};  // mLog, for the SIGTERM path
  // launch data
  IndexerEnv& mEnv;
  std::string mProgramPath;
  std::vector<std::string> mArguments;
  // "Config", settings, definitions; the status tree and the progress (after mProgramPath)
  IndexerSettingsStore mSettingsStore;
  IndexerStatus mStatus;
  // run state
  bool mQuit = false;
  // Start-up got as far as opening the index: the main loop and the shutdown run.
  bool mIndexReady = false;
  // action pipe and its priority queues (indexer thread only)
  CPipe<IndexerAction::Action> mActionPipe{-1};
  std::vector<std::deque<IndexerAction::Action>*> mPriorityQueues;
  // The last action handled was a client's command: its next one often follows at once.
  bool mLastActionWasQuery = false;
  // exception pipe and the burst counter
  CPipe<std::exception*> mExceptionPipe{-1};
  int64_t mLastExceptionSecond = 0;
  int32_t mExceptionsInSecond = 0;
  // archives, their catalogue, the uploader thread (made on first use)
  std::unique_ptr<IndexArchiver> mArchiver;
  // index engine (null while no index is open)
  Quorval* mQuorval = nullptr;
  // params
  std::u16string mCrawlerPath;
  std::u16string mExtractorPath;
  int32_t mExtractorCount = 0;
  std::string mIndexPath;
  bool mSameVolume = false;
  // schedule
  int64_t mNextUpdateTime = 0;
  // launcher texts (the two secrets are never logged)
  std::u16string mCrawlerKeyText;
  std::string mIndexSecret;
  // access: until the starter settings are read from their file, the identity flag stays off
  bool mKeepProcessIdentity = false;
  // flags
  bool mUpdateAtLaunch = false;
  // ---- crawl queue and sessions ----
  // Wires the crawl side's parts to the rest of the indexer (main/IndexerCrawlSide.cpp).
  void WireCrawlSide();
  CrawlState mCrawl;
  NameFields mNameFields;
  // ---- end of crawl queue and sessions ----
  // ---- extractor threads ----
  // After the fields it launches with (the params file and the starter settings fill them).
  ExtractorPool mExtractors{mEnv, *this,
                            {mExtractorPath, mIndexPath, mKeepProcessIdentity, mExtractorCount,
                             mQuorval}};
  // ---- end of extractor threads ----
  // ---- extraction queue and extracted contents ----
  // The extraction queue's calls into the query service and "Config"
  // (main/IndexerExtraction.cpp).
  ExtractionQueueHooks ExtractionHooks();
  DocumentAdder mAdder{mEnv, *this, mCrawl, mQuorval, mSettingsStore.Settings(), mNameFields,
                       mSessionEnd, mIndexMajorVersion, mIndexMinorVersion};
  ExtractionQueue mExtraction{*this, mCrawl, mQuorval, mSettingsStore, mExtractors, mQueue,
                              mAdder, mIndexMajorVersion, mIndexMinorVersion, ExtractionHooks()};
  FoundFiles mFoundFiles{*this, mCrawl, mQuorval, mSettingsStore, mQueue, mExtraction, mAdder,
                         mIndexMajorVersion, mIndexMinorVersion,
                         [this] { WriteConfigFile(true); }};
  // ---- end of extraction queue and extracted contents ----
  // ---- document records ----
  IndexerDocDataCallbacks mDocDataCallbacks;
  // ---- end of document records ----
  // ---- index package, crawler link ----
  int32_t mIndexMajorVersion = 3;
  int32_t mIndexMinorVersion = 0;
  IndexPackage mPackage;
  CrawlerLink mLink;
  CrawlQueue mQueue;
  SessionEnd mSessionEnd;
  // ---- end of index package, crawler link ----
  // ---- query service (what it asks of the indexer: main/IndexerServiceHost.cpp,
  // main/IndexerAdminActions.cpp) ----
  Quorval* ServedEngine() override;
  int32_t ServedIndexMajorVersion() override;
  int32_t ServedIndexMinorVersion() override;
  const IndexSettings& ServedSettings() override;
  const std::string& ServedIndexPath() override;
  void ExtractForClient(const std::string& path, long long size, QuorvalCommandReceiver* client,
                        int32_t tag) override;
  void RequestQuit() override;
  void RefreshStatus() override;
  void RefreshSettings() override;
  void UpdateIndex() override;
  void AbortUpdate() override;
  QueryService mService{*this, *this, *this, mDocDataCallbacks};
  // ---- end of query service ----
  // test seams
  std::function<void(const IndexerAction::Action&)> mActionObserverForTest;
};
