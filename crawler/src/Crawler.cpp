// Crawler: construction, start-up, the main loop and shutdown.
#include "Crawler.h"

#include <mxml.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CThread.h"
#include "toolbelt/ErrorClasses.h"
#include "bedrock/LogOptions.h"

Crawler* gCrawler = nullptr;

namespace {
constexpr const char* kVersion = "8.6.2";
constexpr const char* kBuild = "build 3247";
constexpr long long kLogLimit = 0x800000;
// Optional log lines: bit 1 (pause/resume lines) stays off.
const std::string kStartLine(71, '>');
const std::string kStopLine(71, '<');
}  // namespace

Crawler::Crawler(const char* programPath, const std::vector<std::string>& args)
    : Crawler(programPath, args, Extractor::Factory()) {}

Crawler::Crawler(const char* programPath, const std::vector<std::string>& args,
                 const Extractor::Factory& factory)
    : mArgs(args), mExtractor(factory ? Extractor(factory) : Extractor()) {
  CProcessServices::GetProcessServices().Setup();
  char cwd[4096];
  std::string base = getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
  mCrawlerPath = ProgramPathFrom(programPath ? programPath : "", base);
}

Crawler::~Crawler() = default;

std::string Crawler::ProgramPathFrom(const std::string& argv0, const std::string& cwd) {
  std::string path = argv0;
  if (!path.empty() && path[0] != '/') path = cwd + "/" + path;
  static const std::string kBundleTail = ".app/Contents/MacOS/";
  size_t at = path.rfind(kBundleTail);
  if (at != std::string::npos) path.resize(at + 4);  // keep ".app"
  return path;
}

std::string Crawler::DisplayNameFor(const std::string& indexPath) {
  std::string name = indexPath;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  static const std::string kExtension = ".qvindex";
  if (name.size() >= kExtension.size() + 1 &&
      name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) == 0)
    name.resize(name.size() - kExtension.size());
  return "Quorval Crawler (" + name + ")";
}

uint16_t Crawler::PortFromParamsLine(const std::string& line) {
  return uint16_t(unsigned(atoi(line.c_str())) & 0xFFFF);
}

bool Crawler::Run() {
  if (mArgs.size() < 2) {
    fprintf(stderr, "usage: %s paramsFile resultsFile\n", mCrawlerPath.c_str());
    return true;
  }
  try {
    StartUp();
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    try {
      Extractor::LogException("Crawler::Run start-up exception:", GetLog(), e);
    } catch (...) {
    }
    return false;
  }

  while (!mDone) MainLoopTurn();

  GetLog()->TimedLog("Stopping Crawler (pid=%d)\n", int(getpid()));
  try {
    StMutexLocker lock(mTerminateMutex);
    UnloadExtractors();
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    Extractor::LogException("Crawler::Run exception while unloading the extractors:", GetLog(),
                            e);
  }
  GetLog()->Log("%s\n", kStopLine.c_str());
  return true;
}

void Crawler::StartUp() {
  CProcessServices& process = CProcessServices::GetProcessServices();
  process.AllowIdentityChange(false);
  mKeepProcessName = false;
  ReadParams();
  if (!mKeepProcessName) {
    process.AllowIdentityChange(true);
    process.SetProcessDisplayName(DisplayNameFor(mIndexPath));
  }
  HandExtractorCrawlerPath();
  // Without an index folder there is no place for the log (and none for a walk's data):
  // a log in whatever the working folder happens to be would be found by nobody.
  if (mIndexPath.empty())
    throw HierarchicalException(CrawlerErrors::kClass, CrawlerErrors::kAdded, CrawlerErrors::kParamsFile, 0,
                                "no index folder in the params file");

  auto log = std::make_unique<CLogFile>();
  CFileSpec oldLog(CFileSpec(mIndexPath), "QuorvalCrawler.log");
  if (oldLog.Exists()) oldLog.DeleteOrTrashWithoutError();
  log->OpenLogFile(CFileSpec(CFileSpec(mIndexPath), "QuorvalCrawlerOnly.log"), kLogLimit);
  log->SetOptions(LogOptions::kStartupOptions);
  mLog.store(log.release());
  GetLog()->Log("%s\n", kStartLine.c_str());
  GetLog()->TimedLog("Starting Crawler %s %s (pid=%d)\n", kVersion, kBuild, int(getpid()));
  HandExtractorLog();

  mPauseAfterNbItems = 0;
  mFileTypeMask = -1;
  mOnlyExtractable = true;

  // The receiver first: it binds the port that the results file reports.
  auto* receiver = new CrawlerCommandReceiver(&mCommandReceiver, &mCommandReceiverMutex, this);
  receiver->SetName("CrawlerReceiver");
  receiver->Start();
  auto* sender = new CrawlerResultSender(&mResultSender, &mResultSenderMutex, this);
  sender->SetName("CrawlerSender");
  sender->Start();

  // Also with a port given by the params file: only a bound port is reported.
  mListenSettled.Wait();

  mDone = false;
  mAbort = false;
  process.AllowIdentityChange(false);
  // A port nobody can learn is not served: without a results file the starter only sees the
  // process end. A failed listen ends through the connection-ended path the receiver queued.
  if (!mListenFailed.load() && !WriteResultFile()) mDone = true;
}

void Crawler::MainLoopTurn() {
  bool tookRequest = false;
  try {
    if (mCrawlQueue.empty()) {
      mAbort = false;
      ProcessCommand();
      return;
    }
    PreparePathRegexes();
    CrawlerElem request = mCrawlQueue.front();
    mCurrentPath = request.path;
    mPauseAfterNbItems = request.pauseAfterNbItems;
    mResumeAtPath = request.resumeAtPath;
    mFileTypeMask = request.fileTypeMask;
    mOnlyExtractable = request.onlyExtractable;
    mIndexInvisibleFlags = request.indexInvisibleFlags;
    mItemsSincePause.store(0);
    mHeldItems = 0;
    mCrawlQueue.pop_front();
    tookRequest = true;
    mReadAhead.SetSkipPaths(SkipPaths8(request.ignoreFolders));
    Crawl(CFileSpec(mCurrentPath), request.pathFlags, request.ignoreFolders,
          request.onlyIndexInsideFolderPatterns, request.onlyIndexFilePatterns, false, true);
    for (const std::u16string& path : request.morePaths) {
      if (mDone || mAbort) break;
      mCurrentPath = path;
      Crawl(CFileSpec(mCurrentPath), request.pathFlags, request.ignoreFolders,
            request.onlyIndexInsideFolderPatterns, request.onlyIndexFilePatterns, false, true);
    }
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    Extractor::LogException("Crawler::run while(!done) exception:", GetLog(), e);
  }
  mReadAhead.Clear();
  // Every request taken from the queue is closed for the indexer, also after a failed walk,
  // so that its crawl session can end.
  // The results still pending go out in every case, behind them "CrawlingDone".
  if (tookRequest) {
    try {
      // What the walk holds while paused goes once the indexer resumes it, "CrawlingDone"
      // behind it.
      while (!mDone && !mAbort && !mTerminated.load() && Holding()) ProcessCommand();
      if (!mTerminated.load()) PutResult(CrawlerProtocol::crawlingDone);
      else FlushResults();
    } catch (...) {
      HierarchicalException e = HierarchicalException::FromCurrentException();
      Extractor::LogException("Crawler::run while(!done) exception:", GetLog(), e);
    }
  }
}

void Crawler::PutResult(const char* elementName) {
  std::string& text = PendingText();
  text += '<';
  text += elementName;
  text += " />";
  ResultWritten();
  SendPendingResults();  // these results end a stretch of the walk: nothing follows soon
}
