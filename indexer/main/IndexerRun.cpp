// The life of the indexer: start-up, main loop, orderly shutdown.
#include <cstdio>
#include <thread>

#include <mxml.h>

#include "Indexer.h"
#include "ArchiveUploader.h"
#include "IndexArchiver.h"
#include "QuorvalListener.h"
#include "IndexerFiles.h"
#include "LauncherParams.h"
#include "MachineDescription.h"
#include "bedrock/CDateTimeServices.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CThread.h"
#include "lexon/Quorval.h"
#include "toolbelt/ErrorClasses.h"
#include "bedrock/LogOptions.h"
#include "common/QuorvalProtocol.h"

namespace {

constexpr const char kVersion[] = "8.6.2";
constexpr const char kBuild[] = "build 3247";
constexpr long kLogLimit = 8388608;
// Incident lines (0x80), phase and commit lines (0x40), and the base bits.
constexpr int64_t kHousekeepingSeconds = 600;

const std::string kStartLine(71, '>');
const std::string kStopLine(71, '<');

std::string SupportFolder() { return CFileSpec::GetContainerPath(CBasicFileSpec::kUserAppSupport) + "/Quorval"; }

}  // namespace

void Indexer::Terminate() {
  CLogFile* log = mLogForSignal.load();
  if (log && log->IsOpen()) {
    log->TimedLog("SIGTERM (pid=%d)\n", int(CProcessServices::GetProcessServices().GetPID()));
  }
  IndexerAction::Action quit;
  quit.kind = IndexerAction::Kind::kActionAdminCommand;
  quit.tree.reset(mxmlNewElement(MXML_NO_PARENT, QuorvalProtocol::quit));
  quit.priority = 0;
  mActionPipe.Put(std::move(quit));
}

void Indexer::Run() {
  if (mLaunch.Arguments.size() < 2) {
    std::fprintf(stderr, "usage: %s paramsFile resultsFile\n", mLaunch.ProgramPath.c_str());
    return;
  }
  ArchiveUploader::Init();
  mLog = new CLogFile();
  mLogForSignal = mLog;
  const std::string support = SupportFolder();
  IndexerFiles::CreateFolders(support);
  mLog->OpenLogFile(CFileSpec(support + "/QuorvalIndexer temp.log"), kLogLimit);
  mQuorval = nullptr;
  mQuit = false;

  RunStartup();
  if (mIndexReady) RunMainPart();
  FinalSteps();
}

void Indexer::RunStartup() {
  try {
    ReadParams();
    mService.StartStarterSettings();  // query service: starter settings and their watcher
    mKeepProcessIdentity = mService.Starter().KeepProcessIdentity();
    const size_t slash = mLaunch.IndexPath.rfind('/');
    const std::string parent =
        slash == std::string::npos ? "." : mLaunch.IndexPath.substr(0, slash);
    if (!parent.empty() && !IndexerFiles::IsFolder(parent)) {
      throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kPackageFolderMissing, IndexerErrors::kOpening, 0);
    }
    ReadConfigFile();
    // A "Config" that still names a process was left by an indexer that did not stop in order.
    if (mSettingsStore.IndexerPIDFromConfig() != 0 && !mSettingsStore.Rebuilt()) {
      Settings().ConsecutiveUnexpectedStops += 1;
    } else {
      Settings().ConsecutiveUnexpectedStops = 0;
    }
    WriteConfigFile(true);
    PrepareGetSettings();

    mLog->Close();
    mLog->OpenLogFile(CFileSpec(mLaunch.IndexPath + "/QuorvalIndexer.log"), kLogLimit);
    mLog->SetOptions(LogOptions::kStartupOptions);
    WriteStartBanners();
    MachineDescription::Write(mLaunch.BenchLog, mLaunch.IndexPath);

    if (!mKeepProcessIdentity) {
      CProcessServices& process = CProcessServices::GetProcessServices();
      process.AllowIdentityChange(true);
      process.SetProcessDisplayName(LauncherParams::ProcessDisplayName(mLaunch.IndexPath));
    }
    // Index open (and the archive uploader): core/IndexerOpenIndex.cpp.
    OpenIndex(mLaunch.IndexPath);
    mIndexReady = true;
    CheckAvailbleDiskSpace(true, false);

    IndexerOptions& options = mSettingsStore.Options();
    options.CrawlerMinTimeout = 30;
    options.CrawlerMaxTimeout = 300;
    options.CrawlerTimeoutByMegabyte = 60;
    PrepareExtractors();  // pipeline/IndexerExtractors.cpp
    mService.StartQueryListener();  // query service: the listener's port
    mLog->Log("crawler port = %d\n", int(options.CrawlerPortIsFixed ? options.CrawlerPort : 0));
    mLog->Log("query server port = %d\n", int(mService.QueryPort()));
    WriteResultFile(nullptr);
  } catch (...) {
    const HierarchicalException e = HierarchicalException::FromCurrentException();
    LogException(e, "Indexer::Run preamble");
    try {
      WriteResultFile(&e);
    } catch (...) {
      LogException(HierarchicalException::FromCurrentException(), "Indexer::Run preamble");
    }
    mQuit = true;
  }
}

void Indexer::RunMainPart() {
  try {
    const int64_t loopStart = Now();
    CProcessServices::GetProcessServices().AllowIdentityChange(false);
    // Crawl queue (pipeline/IndexerCrawlQueue.cpp): the update at launch, then the resume list.
    if (mLaunch.UpdateAtLaunch) HandleUpdate(false);
    ProcessResumeList();
    if (!mQuit) RunMainLoop(loopStart);

    // Shutdown: the archive uploader ends (running transfers reported failed), then the
    // listener, the crawler link and the index.
    mArchives.StopUploader();
    mService.AbortQueryListener();  // query service: the listener ends its accept loop
    if (!mService.Clients().ListenerRunning()) {
      mLog->Log("query listener thread terminated immediately\n");
    } else {
      mLog->Log("waiting for query listener thread to terminate\n");
      while (mService.Clients().ListenerRunning()) {
        CThread::Sleep(0.1);
        std::this_thread::yield();
      }
      mLog->Log("query listener thread terminated\n");
    }
    // Crawler link and index close: pipeline/IndexerCrawlerExit.cpp, main/IndexerCloseIndex.cpp.
    mLink.StopCrawlerLink();
    StopExtractors();
    CloseIndex();
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "Indexer::Run main");
  }
  try {
    WriteConfigFile(false);
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "Indexer::Run WriteConfigFile");
  }
}

void Indexer::SortIndexIfNeeded() {
  if (!mQuorval) return;
  try {
    if (!mQuorval->SortingNeeded()) return;
    PrepareGetStatus(1);  // clients see "sorting" while it runs
    mQuorval->Sort(false, false);
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "SortIndexIfNeeded");
  }
  PrepareGetStatus(0);
}

void Indexer::RunMainLoop(int64_t loopStart) {
  int64_t housekeepingTime = loopStart + kHousekeepingSeconds;
  while (!mQuit) {
    if (mNextUpdateTime != 0 && Now() >= mNextUpdateTime) {
      mNextUpdateTime = 0;
      HandleUpdate(true);  // crawl queue: pipeline/IndexerCrawlQueue.cpp
    }
    CalculateNextUpdateTime();
    CheckCrawlerQueue(true);
    int64_t duration = 0;
    std::string label;
    HandleNextActionByPriority(duration, label);
    if (Now() >= housekeepingTime) {
      SortIndexIfNeeded();
      housekeepingTime = Now() + kHousekeepingSeconds;
    }
    PrepareGetStatus(0);
  }
}

void Indexer::FinalSteps() {
  LogExceptionPipe();
  const int pid = int(CProcessServices::GetProcessServices().GetPID());
  for (CLogFile* log : {mLog, mLaunch.BenchLog}) {
    if (!log || !log->IsOpen()) continue;
    log->TimedLog("Stopping Indexer (pid=%d)\n", pid);
    log->Log("%s\n", kStopLine.c_str());
  }
}

void Indexer::WriteStartBanners() {
  const int pid = int(CProcessServices::GetProcessServices().GetPID());
  // "%04d/%02d/%02d, %02d:%02d:%02d UTC" of the boot time's UTC calendar fields.
  const std::string bootText = CDateTimeServices::GetDateTimeServices().FormatBannerUTC(
      CProcessServices::GetProcessServices().GetBootTime());
  mLog->Log("%s\n", kStartLine.c_str());
  mLog->TimedLog("Starting Indexer %s %s (pid=%d, boot time=%s)\n", kVersion, kBuild, pid,
                 bootText.c_str());

  mLaunch.BenchLog = new CLogFile();
  mLaunch.BenchLog->OpenLogFile(CFileSpec(mLaunch.IndexPath + "/QuorvalBenchmark.log"), kLogLimit);
  mLaunch.BenchLog->Log("%s\n", kStartLine.c_str());
  mLaunch.BenchLog->TimedLog("Quorval %s %s\n", kVersion, kBuild);
  mLaunch.BenchLog->TimedLog("Starting Indexer (pid=%d) for index ID %d\n", pid,
                             int(mService.IndexID()));
}
