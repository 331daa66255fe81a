// Indexer: the process object of an indexer, exactly one per process (one index per process).
//
// Created by indexerMain on the indexer thread and never destroyed. Owned by the indexer
// thread: every field is read and written there only, except the pipes (safe for concurrent
// access), the thread slots and the cached settings tree, each under its own CMutex. Every
// other thread reaches the Indexer only by putting an IndexerAction::Action into the action
// pipe (PutAction) or an exception into the exception pipe (PutException).
//
// The work is its collaborators'; the Indexer runs the action loop, wires them to each other
// and keeps the entry points, which forward to them.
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

#include "core/CrawlState.h"
#include "core/IndexerAction.h"
#include "core/IndexerDocData.h"
#include "core/IndexerDocDataCallbacks.h"
#include "core/IndexerEnv.h"
#include "core/IndexerPort.h"
#include "core/IndexerSettingsStore.h"
#include "core/IndexerStatus.h"
#include "core/IndexerTypes.h"
#include "core/LaunchData.h"
#include "main/ActionLoop.h"
#include "main/IndexerArchiveSide.h"
#include "main/IndexerLife.h"
#include "main/IndexerParts.h"
#include "main/IndexerServiceSide.h"
#include "pipeline/CrawlQueue.h"
#include "pipeline/CrawlerLink.h"
#include "pipeline/DocumentAdder.h"
#include "pipeline/DocumentToAdd.h"
#include "pipeline/ExtractionQueue.h"
#include "pipeline/ExtractorPool.h"
#include "pipeline/ExtractorThread.h"
#include "pipeline/FoundFiles.h"
#include "pipeline/IndexPackage.h"
#include "pipeline/NameFields.h"
#include "pipeline/SessionEnd.h"
#include "service/QueryService.h"
#include "bedrock/CMutex.h"
#include "common/CPipe.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLNode.h"
#include "toolbelt/HierarchicalException.h"

class CLogFile;
class CFileSpec;
class CNetConnection;
class CThread;
class Quorval;
class QuorvalCommandReceiver;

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

  // ---- life ----
  // The whole life after construction: start-up, main loop, shutdown. Indexer thread only.
  // Throws only what steps before the temporary log is open throw (support folder).
  void Run();
  // The SIGTERM path: logs the signal and asks for an orderly stop with an admin "Quit".
  // Any thread but never signal context (it locks and allocates).
  void Terminate();

  // ---- action pipe and main loop ----
  // Any thread. The pipe takes a copy; the tree and exception then belong to the indexer.
  void PutAction(IndexerAction::Action&& action) override { mActionPipe.Put(std::move(action)); }
  // Any thread. The indexer thread owns the exception once it is put.
  void PutException(std::exception* exception) override { mExceptionPipe.Put(exception); }

  // The action loop's steps (ActionLoop.h).
  void HandleNextActionByPriority(int64_t& duration, std::string& label);
  void HandleAction(IndexerAction::Action& action, std::string& label, bool& goOn);
  // Sets the next scheduled update time from the schedule of the settings (0 = none).
  void CalculateNextUpdateTime();
  void LogExceptionPipe();
  // The one log format of an exception: a time-stamped header naming the place, then one
  // line per level. Nothing is written when the indexer log is not open.
  void LogException(const HierarchicalException& exception, const char* place) override;

  // ---- launcher files, "Config", settings snapshot (the LauncherParams' and the
  // IndexerSettingsStore's work) ----
  void ReadParams();
  // Throws what the file services throw.
  void WriteResultFile(const HierarchicalException* exception);
  void ReadConfigFile();
  // Then hands the last update date to the engine.
  void WriteConfigFile(bool withProcessID);
  void PrepareGetSettings() { mSettingsStore.PrepareGetSettings(); }
  // A client's "SetSettings" was handled: the cache follows the live settings again once no
  // later write waits.
  void SettingsWriteHandled() {
    mSettingsStore.ClientWriteHandled();
    mSettingsStore.PrepareGetSettings();
  }
  // Any thread.
  XMLTree CopySettingsNode() { return mSettingsStore.CopySettingsNode(); }
  IndexSettings& Settings() { return mSettingsStore.Settings(); }

  // ---- crawl queue, sessions and name fields, session end. Indexer thread only. ----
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
  // Ends an indexer started to update at launch once nothing is left to do.
  void QuitAfterUpdateOnLaunch();
  void TerminateCrawlerSession() { mSessionEnd.TerminateCrawlerSession(); }
  bool Commit() { return mSessionEnd.Commit(); }
  bool NoteDiskFullWhileWriting(const HierarchicalException& e) {
    return mSessionEnd.NoteDiskFullWhileWriting(e);
  }
  // ---- end of crawl queue, sessions and name fields ----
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
  void SendExtractCommand(const char* pathUtf8, int timeoutSeconds,
                          long long size = ExtractorPool::kClientRequest) {
    mExtractors.SendExtractCommand(pathUtf8, timeoutSeconds, size);
  }
  // Starts one more extractor process when none is idle and fewer than the pool's maximum run.
  void StartAnExtractorIfNeeded() { mExtractors.StartAnExtractorIfNeeded(); }
  // Start-up, once: the maximum number of extractor threads; no thread started yet.
  void PrepareExtractors() { mExtractors.Prepare(); }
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
  // ---- end of extraction queue and extracted contents ----
  // ---- index package, crawler link ----
  void OpenIndex(const std::string& indexPath) { mPackage.OpenIndex(indexPath); }
  void CloseIndex() { mPackage.CloseIndex(); }
  // The 2001 action: store the resume point, wait for the old link, relaunch.
  void HandleCrawlerExited();
  // ---- end of index package, crawler link ----

  // ---- archives ----
  // Asks the engine for an archive of the index in the archive folder (nothing when that
  // folder does not exist). Requires an open index; engine errors pass on. Indexer thread.
  void HandleArchive() { mArchives.HandleArchive(); }
  // ---- end of archives ----

  // ---- access for tests and for the later subsystems ----
  // The collaborators by reference (tests set the launch paths and flags there).
  IndexerParts Parts();
  bool QuitRequested() const { return mQuit; }
  int64_t NextUpdateTime() const { return mNextUpdateTime; }

  void SetLogForTest(CLogFile* log) { mLog = log; }

  // ---- query service. Its handlers run on the indexer thread; its threads hold the port and
  // the service; it sees the indexer through IndexerServiceSide. ----
  // One packed record (IndexerDocData.h has its layout and operations).
  using DocData = IndexerDocData::Record;
  // "SetSettings": false (nothing changed, "Config" not written) when its "IndexSettings"
  // cannot be imported.
  bool HandleSetSettings(mxml_node_t* command);
  // "ResetPathsHavingPrivilegeError": the list is emptied and "Config" written.
  void HandleResetPathsHavingPrivilegeError();
  // Cached status tree: any thread; a copy (an empty "IndexStatus" until the first build).
  XMLTree CopyStatusNode();
  // ---- status tree. Indexer thread. ----
  // A new "IndexStatus" tree for `task` (QuorvalProtocol::Task).
  XMLTree DoGetStatus(int32_t task);
  // DoGetStatus, then the result replaces the cached status tree.
  void PrepareGetStatus(int32_t task);
  // ---- end of status tree ----
  // The cached settings tree becomes a copy of `node`. Any thread.
  void ReplaceSettingsNodeByCopy(mxml_node_t* node) {
    mSettingsStore.ReplaceSettingsNodeByCopy(node);
  }
  CLogFile* GetLog() const override { return mLog; }
  // ---- end of query service ----

private:
  // The steps of Run and the action loop; both see the whole indexer.
  friend class IndexerLife;
  friend class ActionLoop;
  void HandleAdmin(IndexerAction::Action& action, std::string& label, bool& goOn);
  void HandleQuery(IndexerAction::Action& action, std::string& label, bool& goOn);
  void HandleCrawlerResult(IndexerAction::Action& action, std::string& label);
  // What the status tree tells besides the progress and the settings store.
  IndexerStatus::Facts StatusFacts();

  // logs
  CLogFile* mLog = nullptr;
  std::atomic<CLogFile*> mLogForSignal{nullptr};  // mLog, for the SIGTERM path
  // launch data
  IndexerEnv& mEnv;
  LaunchData mLaunch;
  // "Config", settings, definitions; the status tree and the progress (after mLaunch)
  IndexerSettingsStore mSettingsStore;
  IndexerStatus mStatus;
  // run state
  bool mQuit = false;
  // Start-up got as far as opening the index: the main loop and the shutdown run.
  bool mIndexReady = false;
  // the action pipe and the exception pipe; the loop's priority queues and the steps of Run
  CPipe<IndexerAction::Action> mActionPipe{-1};
  CPipe<std::exception*> mExceptionPipe{-1};
  ActionLoop mLoop{*this};
  IndexerLife mLife{*this};
  // index engine (null while no index is open)
  Quorval* mQuorval = nullptr;
  // archives, their catalogue, the uploader thread (made on first use)
  IndexerArchiveSide mArchives{*this, mExceptionPipe, mActionPipe, mQuorval, mLaunch,
                               mSettingsStore.Settings(), mCrawl};
  // params the extractor threads take
  std::u16string mExtractorPath;
  // schedule
  int64_t mNextUpdateTime = 0;
  // access: until the starter settings are read from their file, the identity flag stays off
  bool mKeepProcessIdentity = false;
  // ---- crawl queue and sessions ----
  // Wires the crawl side's parts to the rest of the indexer (main/IndexerCrawlSide.cpp).
  void WireCrawlSide();
  CrawlState mCrawl;
  NameFields mNameFields;
  // ---- end of crawl queue and sessions ----
  // ---- extractor threads ----
  // After the fields it launches with (the params file and the starter settings fill them).
  ExtractorPool mExtractors{mEnv, *this,
                            {mExtractorPath, mLaunch.IndexPath, mKeepProcessIdentity, mLaunch.ExtractorCount,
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
  // ---- query service ----
  // Sets the quit flag of an admin "Quit" and hands the archive commands to the archives.
  friend class IndexerServiceSide;
  IndexerServiceSide mServiceSide{*this};
  QueryService mService{*this, mServiceSide, mServiceSide, mDocDataCallbacks};
  // ---- end of query service ----
};
