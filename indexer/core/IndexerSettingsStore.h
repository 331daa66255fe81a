// IndexerSettingsStore: what the indexer keeps in the "Config" file of its package and what
// it tells clients of its settings. It owns the settings ("IndexSettings"), the counts per
// location, the sessions to resume, the rest of "IndexState" and "IndexerOptions", and the
// file-type definitions merged into the settings.
//
// Indexer thread only, except the cached settings tree ("GetSettings" answers from it), which
// any thread reads and replaces under its own mutex.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <mxml.h>

#include "core/ArchiveUploadState.h"
#include "core/CrawlState.h"
#include "core/FileTypeDefinitions.h"
#include "core/IndexerTypes.h"
#include "bedrock/CMutex.h"
#include "quorvalopen/XMLTree.h"

class CLogFile;
class HierarchicalException;

// "IndexState" besides the counts, the upload and what the CrawlState keeps (the crawl queue,
// the update dates, the pruning left undone): the paths the crawler could not read.
struct IndexState {
  std::vector<std::string> PathsHavingPrivilegeError;
};

// "IndexerOptions": the crawler's port (kept only when fixed) and time-outs, query logging.
struct IndexerOptions {
  bool LogQuery = false;  // the search's own flag, as "Config" carries it
  uint16_t CrawlerPort = 0;
  bool CrawlerPortIsFixed = false;
  int32_t CrawlerMinTimeout = 0;
  int32_t CrawlerMaxTimeout = 0;
  int32_t CrawlerTimeoutByMegabyte = 0;
  bool IgnoreAttributesModificationDate = false;
};

class IndexerSettingsStore {
public:
  // The one log format of an exception, with the place it was caught.
  using ExceptionLogger = std::function<void(const HierarchicalException&, const char* place)>;

  // programPath: the indexer's program, absolute (where the shipped definitions are).
  IndexerSettingsStore(const std::string& programPath, ExceptionLogger logException);
  IndexerSettingsStore(const IndexerSettingsStore&) = delete;
  IndexerSettingsStore& operator=(const IndexerSettingsStore&) = delete;

  IndexSettings& Settings() { return mSettings; }
  std::vector<IndexInfo>& IndexInfos() { return mIndexInfos; }
  std::vector<ResumeItem>& ResumeList() { return mResumeList; }
  FileTypeDefinitions& Definitions() { return mDefinitions; }
  IndexState& State() { return mState; }
  const IndexState& State() const { return mState; }
  ArchiveUploadState& ArchiveUpload() { return mArchiveUpload; }
  const ArchiveUploadState& ArchiveUpload() const { return mArchiveUpload; }
  IndexerOptions& Options() { return mOptions; }

  // Where the front session's walk resumes (written with the first queued session).
  const std::u16string& ResumePath() const { return mResumePath; }
  void SetResumePath(const std::u16string& path) { mResumePath = path; }
  void SetResumePoint(const std::u16string& path, int32_t progress) {
    mResumePath = path;
    mResumeProgress = progress;
  }
  // The launcher asked for a rebuild and the engine's index is gone: the next read of
  // "Config" takes neither its crawl queue nor its first update date.
  void NoteRebuild(bool rebuilt);
  bool Rebuilt() const { return mRebuilt; }
  // The process "Config" names: not 0 when the indexer that wrote it did not stop in order.
  int32_t IndexerPIDFromConfig() const { return mIndexerPID; }

  // Reads "<indexPath>/Config" (nothing when there is none); the update dates and the
  // pruning left undone go into `crawl`. A damaged file is read as far as it can be and kept
  // once per run as "Config.damaged"; a file that cannot be read at all changes nothing.
  // Throws HierarchicalException only when the package folder cannot be made or asked.
  void ReadConfigFile(const std::string& indexPath, CLogFile* log, CrawlState& crawl);
  // Writes "Config" through "Config.temp", with the sessions of the crawl queue and the dates
  // of `crawl`. Throws what making the folder or the temporary file throws; a failure after
  // that is logged ("WriteConfigFile") and returns false, the old file left in place.
  bool WriteConfigFile(const std::string& indexPath, bool withProcessID, const CrawlState& crawl);

  // Merges the definitions, rebuilds the cached settings tree, drops disabled definitions
  // from the live settings. Indexer thread. While a client's write is in the cache ahead of
  // the indexer thread, the cache keeps that write: "GetSettings" never answers settings
  // older than the last "SetSettings" a client sent.
  void PrepareGetSettings();
  // The indexer thread has handled (applied or refused) one client write; then
  // PrepareGetSettings publishes again once no later write is waiting.
  void ClientWriteHandled();
  // Any thread: a deep copy of the cached tree (an empty "IndexSettings" when none).
  XMLTree CopySettingsNode();
  // A client's write ("SetSettings", queued for the indexer thread): the cached settings
  // tree becomes a copy of `node` ("IndexSettings", or a command holding one; kept as it is
  // when it has none), and counts as a write ahead until ClientWriteHandled. Any thread.
  void ReplaceSettingsNodeByCopy(mxml_node_t* node);

private:
  void ReadConfigTree(mxml_node_t* root, CrawlState& crawl);
  void ReadStateElement(mxml_node_t* state, CrawlState& crawl);

  ExceptionLogger mLogException;
  FileTypeDefinitions mDefinitions;
  IndexSettings mSettings;
  std::vector<IndexInfo> mIndexInfos;
  std::vector<ResumeItem> mResumeList;
  std::u16string mResumePath;
  int32_t mResumeProgress = 0;
  IndexState mState;
  ArchiveUploadState mArchiveUpload;
  IndexerOptions mOptions;
  int32_t mIndexerPID = 0;
  bool mRebuilt = false;
  bool mRebuildSkipsCrawlerQueue = false;
  bool mRebuildSkipsFirstUpdateStopDate = false;
  // One copy of a damaged "Config" per start: a second damaged read in the same run (after
  // a crawler exit) must not replace the copy of what the user had.
  bool mDamagedConfigKept = false;
  CMutex mSettingsMutex;
  XMLTree mSettingsTree;
  uint32_t mClientWritesAhead = 0;  // under mSettingsMutex
};
