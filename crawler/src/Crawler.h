// Crawler: the crawler process object: the two pipes to the connection threads, the queue of
// crawl requests, the values of the request being walked, the abort/quit/terminated flags,
// the port, the index folder, and the extraction front.
//
// One object per process (gCrawler), made by the crawler thread and never destroyed. Run,
// the main loop, every command and every walk run on the crawler thread only; the receiver
// and sender threads reach it only through the two pipes and the few members marked below;
// Terminate and IndexerGone run on the main thread (where SIGTERM is received).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "CrawlerCommandReceiver.h"
#include "CrawlerResultSender.h"
#include "FolderReadAhead.h"
#include "extractionfront/Extractor.h"
#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/StMutexLocker.h"
#include "common/CPipe.h"
#include "common/CrawlerProtocol.h"
#include "gleaners/FileSpecCachedInfo.h"

class CLogFile;
class CFileSpec;
struct pcre2_real_code_16;

class Crawler {
public:
  // One queued "StartCrawling" request, with the defaults of an absent field.
  struct CrawlerElem {
    std::u16string path;
    // Further "Path"s of the same request: walked one after another with its settings, and
    // closed by one "CrawlingDone" (the indexer's merged updates of single paths).
    std::vector<std::u16string> morePaths;
    CrawlerProtocol::PathFlags pathFlags = 15;
    std::vector<std::u16string> ignoreFolders;
    std::vector<std::u16string> onlyIndexInsideFolderPatterns;
    std::vector<std::u16string> onlyIndexFilePatterns;
    int32_t pauseAfterNbItems = 0;
    int32_t fileTypeMask = -1;
    bool onlyExtractable = true;
    uint32_t indexInvisibleFlags = 2;
    std::u16string resumeAtPath;
  };

  using CommandPipe = CPipe<CrawlerCommandReceiver::Command>;
  using ResultPipe = CPipe<CrawlerResultSender::Result>;

  // `programPath` is argv[0]; `args` the arguments after it ([0] params file, [1] results).
  Crawler(const char* programPath, const std::vector<std::string>& args);
  // The same with extractors made by `factory` (tests script what the extractors do).
  Crawler(const char* programPath, const std::vector<std::string>& args,
          const Extractor::Factory& factory);
  virtual ~Crawler();
  Crawler(const Crawler&) = delete;
  Crawler& operator=(const Crawler&) = delete;

  // Start-up, main loop and shutdown, on the crawler thread. Never throws. Returns false
  // when start-up failed (reported to the log, or to the fallback log when the crawler log
  // is not open yet); the process then ends. With fewer than two arguments it prints the
  // usage line and returns true at once.
  bool Run();

  // The SIGTERM path: logs "SIGTERM", aborts the extractors, drops the commands not yet
  // executed and queues the quit command. Runs on the main thread, in ordinary context (the
  // signal is received there, never in a handler), and on the crawler thread when an
  // extractor asks for a new process; mTerminateMutex keeps the two apart. Never throws but
  // what CPipe::Put throws.
  void Terminate();
  // The same stop when the indexer that launched us (`indexerPid`) has died: logs
  // "Indexer gone", then the steps of Terminate. Its connection may never end by itself
  // (the indexer may die before it connects), and nobody is left to read a result. Main
  // thread. Never throws but what CPipe::Put throws.
  void IndexerGone(int indexerPid);
  // The receiver's connection has ended: a running extraction is abandoned (its reply could
  // not be read by anyone), so that the end of the connection reaches the crawler thread
  // soon. Receiver thread. Never throws.
  void ConnectionEnded();

  // Takes one command from the command pipe (waiting while there is none) and executes it.
  // Never throws: a failure is reported to the log and the command is abandoned.
  void ProcessCommand();

  // Extracts one file ("Extract") and puts its "ExtractorResult" into the result pipe; when an
  // extractor asks for a new process, lets the reply leave and stops the crawler as SIGTERM
  // does. Crawler thread only. Throws HierarchicalException (with the level {"Crwl", 100, 2})
  // when the reply cannot be built or queued; the extraction's own failures are logged.
  void Extract(FileSpecCachedInfo& file);

  // --- Shared with the connection threads ------------------------------------------------
  CommandPipe& GetCommandPipe() { return mCommandPipe; }
  ResultPipe& GetResultPipe() { return mResultPipe; }
  CLogFile* GetLog() const { return mLog.load(); }
  // The receiver reads the port to ask for, then tells start-up how listening went: the
  // port it bound, or a failure (start-up then writes no results file).
  uint16_t GetPort() const { return mPort.load(); }
  void SetBoundPort(uint16_t port) {
    mPort.store(port);
    mListenSettled.Post();
  }
  void SetListenFailed() {
    mListenFailed.store(true);
    mListenSettled.Post();
  }
  void ResetItemsSincePause() { mItemsSincePause.store(0); }
  // The sender reaches the receiver's connection only through these, under the mutex.
  CrawlerCommandReceiver* mCommandReceiver = nullptr;  // guarded by mCommandReceiverMutex
  CMutex mCommandReceiverMutex;

  // --- Pure helpers, public for the tests ------------------------------------------------
  // argv[0] made absolute against `cwd`, cut after ".app" at its last ".app/Contents/MacOS/".
  static std::string ProgramPathFrom(const std::string& argv0, const std::string& cwd);
  // "Quorval Crawler (<last component of indexPath without a final ".qvindex">)".
  static std::string DisplayNameFor(const std::string& indexPath);
  // The port of a params file's first line: decimal (atoi), low 16 bits; 0 = any.
  static uint16_t PortFromParamsLine(const std::string& line);

  // --- Path filters (CrawlerPathFilters.cpp, MatchFilename.cpp) ---------------------------
  // The wildcard test of every name pattern: case-sensitive, UTF-16 code units; only a "*"
  // in the first or last place is special. Never throws.
  static bool MatchFilename(const std::u16string& name, const std::u16string& pattern);
  // Appends the texts of the shared preference `key` (one text or an array of texts; other
  // kinds and elements ignored) to `texts`. Never throws.
  static void ReadRegexesPref(const std::string& key, std::vector<std::u16string>& texts);
  // Compiles `texts` into `codes` (which then owns them), all or nothing: when one text does
  // not compile (or is not valid UTF-16), it is named in `log` and `codes` stays empty.
  static void CompileRegexes(const std::vector<std::u16string>& texts,
                             std::vector<pcre2_real_code_16*>& codes, CLogFile* log);
  static void ReleaseRegexes(std::vector<pcre2_real_code_16*>& codes);
  // True when `path` matches one of `codes`, or, with none compiled, one of `texts` taken as
  // wildcard patterns. A path that is not valid UTF-16 matches no compiled regex.
  static bool MatchesPathRegexes(const std::u16string& path,
                                 const std::vector<std::u16string>& texts,
                                 const std::vector<pcre2_real_code_16*>& codes);

  const std::string& GetCrawlerPath() const { return mCrawlerPath; }
  const std::string& GetIndexPath() const { return mIndexPath; }
  const std::string& GetPrefsKeySuffix() const { return mPrefsKeySuffix; }
  size_t CountQueuedRequestsForTest() const { return mCrawlQueue.size(); }
  const std::deque<CrawlerElem>& GetCrawlQueueForTest() const { return mCrawlQueue; }
  bool IsAbortingForTest() const { return mAbort; }
  bool IsDoneForTest() const { return mDone; }
  bool IsTerminatedForTest() const { return mTerminated.load(); }

  // Reads and deletes the params file (first argument); a missing file leaves the defaults.
  // Never throws: a failure is reported (the file then stays) and start-up goes on.
  void ReadParams();
  // Writes the bound port into the results file (second argument): two bytes in machine
  // order, through a temporary file moved into place. Never throws; returns false after a
  // reported failure.
  bool WriteResultFile();

private:
  void StartUp();
  void MainLoopTurn();
  void ExecuteCommand(mxml_node_t* element);
  void StartCrawling(mxml_node_t* element);
  void AbortCrawling();
  void ResumeCrawling();
  void ExtractCommand(mxml_node_t* element);
  void PutResult(const char* elementName);

  // The calls into the extraction front (one file, so that the front can grow alone).
  void HandExtractorLanguageFolders(const std::string& xpdfFolder, const std::string& mapsFolder);
  void HandExtractorCrawlerPath();
  void HandExtractorLog();
  void AbortExtractors();
  // Terminate's steps after its log line. REQUIRES: mTerminateMutex is held.
  void StopLocked();
  void UnloadExtractors();  // REQUIRES: mTerminateMutex is held
  // The reply of Extract, caller owns it.
  static mxml_node_t* BuildExtractorResult(const FileSpecCachedInfo& file,
                                           const Extractor::ExtractionRecord& record);
  // After a reply that asks for a new process: waits (bounded) for the reply to leave, then
  // stops the crawler as SIGTERM does.
  void Relaunch(const std::string& reason);

  // The walk of one request and the preparation of its path regexes.
  void PreparePathRegexes();
  // Walks `item` (a file or a folder) and reports what it finds into the result pipe.
  // `facts`, when given, are those the parent's walk has just read of `item`.
  void Crawl(const CFileSpec& item, CrawlerProtocol::PathFlags pathFlags,
             const std::vector<std::u16string>& ignoreFolders,
             const std::vector<std::u16string>& onlyIndexInsideFolderPatterns,
             const std::vector<std::u16string>& onlyIndexFilePatterns, bool parentIsPackage,
             bool parentIsVisible, const FileSpecCachedInfo::Facts* facts = nullptr);

  // Executes the commands due between two items of a walk (waiting while paused with a
  // whole window held). Returns true when it executed at least one. Pending results are put
  // first (unless held), so that whatever a command puts comes after them.
  bool HandOverCommands();
  // The pause: once "CrawlingPaused" is sent, the walk reads ahead, up to one more window of
  // results (mHeldItems references), which stay in the pending batch until "ResumeCrawling";
  // they are then sent as the first results of the new window. Holding: paused, waiting
  // for the resume. ReleaseHeldResults sends the held results (and the pause that ends a
  // full window); DropHeldResults forgets them (an abort).
  bool Holding() const;
  void ReleaseHeldResults();
  void DropHeldResults();
  void PutPause();
  // Results of the walk go to the sender in batches, one "CrawlerResult" with several
  // children, so that the sender is woken once per batch instead of once per item. The
  // children are written straight as XML text (no node per value). PendingText is the text
  // of the batch being filled (made when there is none); ResultWritten counts one result
  // written into it and puts the batch when it is full or old enough; FlushResults puts
  // what is pending unless the walk holds it (paused); SendPendingResults puts it in any
  // case. ResultWritten and the puts throw what CPipe::Put throws (the pending results are
  // then freed).
  std::string& PendingText();
  void ResultWritten();
  void FlushResults();
  void SendPendingResults();
  // The UTF-8 forms of the fixed skip paths and of `ignoreFolders` (kept for the request).
  const std::vector<std::string>& SkipPaths8(const std::vector<std::u16string>& ignoreFolders);
  // Collects the children of the entered folder `info` and walks them; returns true when
  // the folder holds a ".noindex" marker (then nothing below it was walked).
  bool WalkFolder(FileSpecCachedInfo& info, CrawlerProtocol::PathFlags pathFlags,
                  const std::vector<std::u16string>& ignoreFolders,
                  const std::vector<std::u16string>& onlyIndexInsideFolderPatterns,
                  const std::vector<std::u16string>& onlyIndexFilePatterns, bool isPackage,
                  bool childrenVisible);
  // Lists `folder` itself (no listing was read ahead): the entries the walk collects into
  // `children`, `marked` set at a ".noindex" marker (the listing then stops). Reports what
  // makes a folder unreadable. Its sub-folders are then read ahead.
  void ListFolder(const CFileSpec& folder, CrawlerProtocol::PathFlags pathFlags,
                  const std::vector<std::u16string>& ignoreFolders,
                  std::vector<CFileSpec>& children, bool& marked);
  void ReportItem(FileSpecCachedInfo& info, int32_t itemType, bool extractable, bool visible);

  XMLTree mPendingResults;  // the batch being filled, a "CrawlerResult" root
  std::string* mPendingText = nullptr;     // the text of its one raw-XML child
  size_t mPendingCount = 0;
  int64_t mPendingSinceNs = 0;  // steady clock, when the batch got its first result
  uint32_t mHandOverTurns = 0;  // command hand-overs, to read the clock only now and then
  uint32_t mHeldFolders = 0;    // folder descriptors the walk holds (one per level, capped)
  std::vector<std::u16string> mSkipPathsFor;  // the ignoreFolders mSkipPaths8 was made of
  std::vector<std::string> mSkipPaths8;
  bool mSkipPaths8Made = false;
  // Folders listed ahead of the walk by a few threads of their own.
  FolderReadAhead mReadAhead{FolderReaderCount()};
  static unsigned FolderReaderCount();

  std::atomic<CLogFile*> mLog{nullptr};  // set once by start-up, then read by all threads
  std::string mCrawlerPath;
  std::vector<std::string> mArgs;
  bool mDone = false;
  CommandPipe mCommandPipe{-1};
  ResultPipe mResultPipe{-1};
  CrawlerResultSender* mResultSender = nullptr;  // guarded by mResultSenderMutex
  CMutex mResultSenderMutex;
  std::deque<CrawlerElem> mCrawlQueue;
  Extractor mExtractor;

  // Values of the request being walked.
  int32_t mPauseAfterNbItems = 0;
  std::u16string mResumeAtPath;
  int32_t mFileTypeMask = -1;
  bool mOnlyExtractable = true;
  std::atomic<int32_t> mItemsSincePause{0};  // also reset by the receiver
  int32_t mHeldItems = 0;  // references walked ahead while paused
  std::u16string mCurrentPath;
  uint32_t mIndexInvisibleFlags = 2;
  // The path regexes of the request being walked, texts and compiled (the compiled lists
  // own their regexes; PreparePathRegexes releases them before it refills the lists).
  std::vector<std::u16string> mSkipPathRegexes;
  std::vector<pcre2_real_code_16*> mSkipPathRegexCodes;
  std::vector<std::u16string> mOnlyIndexContentsPathRegexes;
  std::vector<pcre2_real_code_16*> mOnlyIndexContentsPathRegexCodes;

  bool mAbort = false;
  std::atomic<uint16_t> mPort{0};  // written once by the receiver
  std::atomic<bool> mListenFailed{false};
  CSemaphore mListenSettled;
  std::string mPrefsKeySuffix;
  std::string mIndexPath;
  std::atomic<bool> mTerminated{false};
  bool mKeepProcessName = false;
  CMutex mTerminateMutex;
};

// The process's one crawler.
extern Crawler* gCrawler;
