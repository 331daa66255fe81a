/*
 * Wraps one session in a worker thread: it reads the parameters, opens two logs, names the
 * process, serves the indexer and leaves an exit status behind for the program frame. Requests to
 * stop can come at any moment, so they are kept in an atomic flag and passed on to the session if
 * there is one; Run looks at the flag again once the session is reachable.
 */
#include "ExtractorSessionThread.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "ExtractorLaunchFiles.h"
#include "ExtractorSession.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CWorkerMain.h"
#include "bedrock/StMutexLocker.h"
#include "toolbelt/HierarchicalException.h"
#include "bedrock/LogOptions.h"

// Starts as failure, so that a program ending before Run has stored a status does not report
// success.
std::atomic<int> ExtractorSessionThread::sExitStatus{1};
std::atomic<bool> ExtractorSessionThread::sFinished{false};

namespace {
constexpr long long kLogLimit = 8388608;
// Per-file lines: the path once per file (as the crawler's option word).

CFileSpec LogFolder(const std::string& indexPath) {
  // An index path that is empty, gone or no folder sends the logs to the temporary folder instead.
  if (!indexPath.empty()) {
    CFileSpec index(indexPath);
    if (index.Exists() && index.IsFolder()) return index;
  }
  return CFileSpec(CFileSpec::GetContainerPath(CBasicFileSpec::kTemporaryItems));
}
}  // namespace

ExtractorSessionThread::ExtractorSessionThread(CThread** externalRef, CMutex* refMutex,
                                               CSemaphore* done, std::string paramsPath,
                                               std::string resultPath, long number)
    : CThread(externalRef, refMutex, done),
      mParamsPath(std::move(paramsPath)),
      mResultPath(std::move(resultPath)),
      mNumber(number) {}

void ExtractorSessionThread::Terminate() {
  mTerminated.store(true);
  StMutexLocker locker(mSessionLock);
  if (mSession) mSession->Terminate();
}

void ExtractorSessionThread::IndexerGone(int indexerPid) {
  // Stored before the session is stopped, so that Run finds the pid when Serve returns and can log
  // the cause.
  mGoneIndexer.store(indexerPid);
  Terminate();
}

void ExtractorSessionThread::Run() {
  int status = 1;
  // Declared outside the try block, because the handler below still writes to the log; the
  // session, which keeps pointers to both, ends before them.
  CLogFile log, filesLog;
  try {
    ExtractorParams params;
    const bool haveParams = ExtractorLaunchFiles::ReadParams(mParamsPath, params);
    // The params file decides the session's number and the argument the one in the log names; each
    // stands in when the other is 0. With 7 in the file and 3 as argument, the file limit follows
    // 7 and the logs are named 3.
    if (params.extractorNumber == 0) params.extractorNumber = int(mNumber);
    const long number = mNumber != 0 ? mNumber : long(params.extractorNumber);
    const CFileSpec folder = LogFolder(params.indexPath);
    char name[64];
    std::snprintf(name, sizeof name, "QuorvalExtractor-%ld.log", number);
    log.OpenLogFile(CFileSpec(folder, name), kLogLimit);
    std::snprintf(name, sizeof name, "QuorvalExtractorFiles-%ld.log", number);
    filesLog.OpenLogFile(CFileSpec(folder, name), kLogLimit);
    filesLog.SetOptions(LogOptions::kStartupOptions);
    log.TimedLog("QVFileExtractor %ld started (pid=%d)\n", number, int(getpid()));
    if (!haveParams) log.TimedLog("### params file %s missing or unreadable\n", mParamsPath.c_str());

    CProcessServices& process = CProcessServices::GetProcessServices();
    if (!params.keepProcessIdentity) {
      process.AllowIdentityChange(true);
      process.SetProcessDisplayName("QVFileExtractor " + std::to_string(number));
      process.AllowIdentityChange(false);
    }

    auto session = std::make_unique<ExtractorSession>(params, &log, &filesLog);
    {
      StMutexLocker locker(mSessionLock);
      mSession = session.get();
    }
    if (mTerminated.load()) session->Terminate();
    status = session->Serve(mResultPath);
    {
      StMutexLocker locker(mSessionLock);
      mSession = nullptr;
    }
    if (const int indexer = mGoneIndexer.load())
      log.TimedLog("### indexer gone (pid=%d); quitting\n", indexer);
    log.TimedLog("QVFileExtractor %ld stopped (status %d)\n", number, status);
  } catch (...) {
    {
      StMutexLocker locker(mSessionLock);
      mSession = nullptr;
    }
    HierarchicalException e = HierarchicalException::FromCurrentException();
    if (log.IsOpen()) {
      log.TimedLog("ExtractorSessionThread::Run exception:\n");
      log.TimedLog("### HIERARCHICAL EXCEPTION CAUGHT ###\n");
      log.Log("%s", e.LevelLines().c_str());
    } else {
      std::fprintf(stderr, "QVFileExtractor: %s", e.LevelLines().c_str());
    }
    status = 1;
  }
  // The status is stored first, because it may be read as soon as Finished is true; the wake comes
  // last so that the frame then finds both.
  sExitStatus.store(status);
  sFinished.store(true);
  if (CWorkerMain* frame = CWorkerMain::GetCurrent()) frame->Wake();
}
