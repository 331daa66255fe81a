// The life of the indexer: start-up, main loop, orderly shutdown.
#include <cstdio>
#include <thread>

#include <mxml.h>

#include "main/IndexerLife.h"

#include "main/Indexer.h"
#include "core/IndexArchiver.h"
#include "service/QuorvalListener.h"
#include "core/IndexerFiles.h"
#include "core/LauncherParams.h"
#include "core/MachineDescription.h"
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

// Takes the indexer from its parameters to an open index, through the main loop and down again,
// sharing the Indexer's mQuit and mIndexReady flags. A failure in Startup is logged and sets mQuit
// instead of reaching the caller. The caller runs MainPart only when mIndexReady is set, so a
// start-up that fails after the index opened still gets there: mQuit then skips the loop, and the
// shutdown steps close the index. FinalSteps runs in both cases.
constexpr const char kVersion[] = "8.6.2";
constexpr const char kBuild[] = "build 3247";
// 8 * 1024 * 1024, passed as the limit for both the index log and the benchmark log.
constexpr long kLogLimit = 8388608;
// Incident lines (0x80), phase and commit lines (0x40), and the base bits.
constexpr int64_t kHousekeepingSeconds = 600;

// Parentheses matter here: they give 71 copies of the character, while braces would give a
// two-character string from the values 71 and '>'.
const std::string kStartLine(71, '>');
const std::string kStopLine(71, '<');

}  // namespace

IndexerLife::IndexerLife(Indexer& indexer) : mIndexer(indexer) {}

void IndexerLife::Startup() {
  try {
    mIndexer.ReadParams();
    mIndexer.mService.StartStarterSettings();  // query service: starter settings and their watcher
    mIndexer.mKeepProcessIdentity = mIndexer.mService.Starter().KeepProcessIdentity();
    // "/a/b/Index" gives the parent "/a/b", and "Index" without a slash gives ".". "/Index" gives
    // an empty parent, which stands for the root and skips the folder test below.
    const size_t slash = mIndexer.mLaunch.IndexPath.rfind('/');
    const std::string parent =
        slash == std::string::npos ? "." : mIndexer.mLaunch.IndexPath.substr(0, slash);
    if (!parent.empty() && !IndexerFiles::IsFolder(parent)) {
      throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kPackageFolderMissing, IndexerErrors::kOpening, 0);
    }
    mIndexer.ReadConfigFile();
    // A "Config" that still names a process was left by an indexer that did not stop in order.
    if (mIndexer.mSettingsStore.IndexerPIDFromConfig() != 0 && !mIndexer.mSettingsStore.Rebuilt()) {
      // Counts stops in a row: two such starts give 1 and 2, and the next start after an orderly
      // stop goes back to 0. A rebuilt "Config" also resets the count.
      mIndexer.Settings().ConsecutiveUnexpectedStops += 1;
    } else {
      mIndexer.Settings().ConsecutiveUnexpectedStops = 0;
    }
    // Comes after the counter is settled and before the index opens.
    mIndexer.WriteConfigFile(true);
    mIndexer.PrepareGetSettings();

    // Until here the lines went to the temporary log that Run opened in the support folder. The
    // same CLogFile object is reused, so the pointer that Terminate holds for its SIGTERM line
    // stays valid.
    mIndexer.mLog->Close();
    mIndexer.mLog->OpenLogFile(CFileSpec(mIndexer.mLaunch.IndexPath + "/QuorvalIndexer.log"),
                               kLogLimit);
    mIndexer.mLog->SetOptions(LogOptions::kStartupOptions);
    // Must precede MachineDescription::Write, because the benchmark log passed to it is created in
    // this call.
    WriteStartBanners();
    MachineDescription::Write(mIndexer.mLaunch.BenchLog, mIndexer.mLaunch.IndexPath);

    if (!mIndexer.mKeepProcessIdentity) {
      CProcessServices& process = CProcessServices::GetProcessServices();
      // Allowed for the display name set next; MainPart turns it off again before any update runs.
      process.AllowIdentityChange(true);
      process.SetProcessDisplayName(LauncherParams::ProcessDisplayName(mIndexer.mLaunch.IndexPath));
    }
    // Index open (and the archive uploader): core/IndexerOpenIndex.cpp.
    mIndexer.OpenIndex(mIndexer.mLaunch.IndexPath);
    // Set as soon as OpenIndex returns, so that a throw in a later step still leads to MainPart
    // and its CloseIndex.
    mIndexer.mIndexReady = true;
    mIndexer.CheckAvailbleDiskSpace(true, false);

    IndexerOptions& options = mIndexer.mSettingsStore.Options();
    // These three fixed values replace whatever the options held before, and are in place when the
    // extractors are prepared.
    options.CrawlerMinTimeout = 30;
    options.CrawlerMaxTimeout = 300;
    options.CrawlerTimeoutByMegabyte = 60;
    mIndexer.PrepareExtractors();  // pipeline/IndexerExtractors.cpp
    mIndexer.mService.StartQueryListener();  // query service: the listener's port
    mIndexer.mLog->Log("crawler port = %d\n",
                       int(options.CrawlerPortIsFixed ? options.CrawlerPort : 0));
    mIndexer.mLog->Log("query server port = %d\n", int(mIndexer.mService.QueryPort()));
    // The null argument reports success. It is the last step, so a throw in any earlier one
    // reaches the handler below, which passes the exception instead.
    mIndexer.WriteResultFile(nullptr);
  } catch (...) {
    const HierarchicalException e = HierarchicalException::FromCurrentException();
    mIndexer.LogException(e, "Indexer::Run preamble");
    // A result file that cannot be written is only logged, so mQuit below is still set.
    try {
      mIndexer.WriteResultFile(&e);
    } catch (...) {
      mIndexer.LogException(HierarchicalException::FromCurrentException(), "Indexer::Run preamble");
    }
    mIndexer.mQuit = true;
  }
}

void IndexerLife::MainPart() {
  try {
    // Taken before the launch update, so the time spent on that and on the resume list counts
    // towards the first housekeeping interval.
    const int64_t loopStart = mIndexer.mEnv.Now();
    CProcessServices::GetProcessServices().AllowIdentityChange(false);
    // Crawl queue (pipeline/IndexerCrawlQueue.cpp): the update at launch, then the resume list.
    if (mIndexer.mLaunch.UpdateAtLaunch) mIndexer.HandleUpdate(false);
    mIndexer.ProcessResumeList();
    // When start-up or the launch update has already asked to quit, only the loop is skipped; the
    // shutdown below still runs.
    if (!mIndexer.mQuit) MainLoop(loopStart);

    // Shutdown: the archive uploader ends (running transfers reported failed), then the
    // listener, the crawler link and the index.
    mIndexer.mArchives.StopUploader();
    mIndexer.mService.AbortQueryListener();  // query service: the listener ends its accept loop
    if (!mIndexer.mService.Clients().ListenerRunning()) {
      mIndexer.mLog->Log("query listener thread terminated immediately\n");
    } else {
      mIndexer.mLog->Log("waiting for query listener thread to terminate\n");
      // Polls about ten times a second with no time limit, so the index is not closed while the
      // listener thread still runs.
      while (mIndexer.mService.Clients().ListenerRunning()) {
        CThread::Sleep(0.1);
        std::this_thread::yield();
      }
      mIndexer.mLog->Log("query listener thread terminated\n");
    }
    // Crawler link and index close: pipeline/IndexerCrawlerExit.cpp, main/IndexerCloseIndex.cpp.
    mIndexer.mLink.StopCrawlerLink();
    mIndexer.mExtractors.Stop();
    mIndexer.CloseIndex();
  } catch (...) {
    mIndexer.LogException(HierarchicalException::FromCurrentException(), "Indexer::Run main");
  }
  // Has its own try block, so "Config" is written even when the part above threw.
  try {
    mIndexer.WriteConfigFile(false);
  } catch (...) {
    mIndexer.LogException(HierarchicalException::FromCurrentException(),
                          "Indexer::Run WriteConfigFile");
  }
}

void IndexerLife::SortIndexIfNeeded() {
  if (!mIndexer.mQuorval) return;
  try {
    if (!mIndexer.mQuorval->SortingNeeded()) return;
    mIndexer.PrepareGetStatus(1);  // clients see "sorting" while it runs
    mIndexer.mQuorval->Sort(false, false);
  } catch (...) {
    mIndexer.LogException(HierarchicalException::FromCurrentException(), "SortIndexIfNeeded");
  }
  // Stands outside the try block, so clients stop seeing "sorting" after a failed sort too. The
  // early return above needs no reset, as the status was not changed.
  mIndexer.PrepareGetStatus(0);
}

void IndexerLife::MainLoop(int64_t loopStart) {
  int64_t housekeepingTime = loopStart + kHousekeepingSeconds;
  while (!mIndexer.mQuit) {
    // Zero means that no update is scheduled. The time is cleared before HandleUpdate, so the same
    // due time cannot start a second update, and CalculateNextUpdateTime then works from the
    // cleared value.
    if (mIndexer.mNextUpdateTime != 0 && mIndexer.mEnv.Now() >= mIndexer.mNextUpdateTime) {
      mIndexer.mNextUpdateTime = 0;
      mIndexer.HandleUpdate(true);  // crawl queue: pipeline/IndexerCrawlQueue.cpp
    }
    mIndexer.CalculateNextUpdateTime();
    mIndexer.CheckCrawlerQueue(true);
    int64_t duration = 0;
    std::string label;
    mIndexer.HandleNextActionByPriority(duration, label);
    // Tested once per pass, after an action has been handled, so housekeeping can run later than
    // its due time but never in the middle of an action.
    if (mIndexer.mEnv.Now() >= housekeepingTime) {
      SortIndexIfNeeded();
      // Counted from the end of the sort, not from the old due time. With a due time of 1600 and a
      // sort that ends at 1750, the next one is due at 2350, so a long sort does not lead straight
      // into another.
      housekeepingTime = mIndexer.mEnv.Now() + kHousekeepingSeconds;
    }
    mIndexer.PrepareGetStatus(0);
  }
}

void IndexerLife::FinalSteps() {
  // Exceptions still waiting in the pipe after the loop has ended are written before the stop
  // lines, which close the log's account of this run.
  mIndexer.LogExceptionPipe();
  const int pid = int(CProcessServices::GetProcessServices().GetPID());
  // The benchmark log exists only once WriteStartBanners has run, so a start-up that failed
  // earlier has none to close off.
  for (CLogFile* log : {mIndexer.mLog, mIndexer.mLaunch.BenchLog}) {
    if (!log || !log->IsOpen()) continue;
    log->TimedLog("Stopping Indexer (pid=%d)\n", pid);
    log->Log("%s\n", kStopLine.c_str());
  }
}

void IndexerLife::WriteStartBanners() {
  const int pid = int(CProcessServices::GetProcessServices().GetPID());
  // "%04d/%02d/%02d, %02d:%02d:%02d UTC" of the boot time's UTC calendar fields.
  const std::string bootText = CDateTimeServices::GetDateTimeServices().FormatBannerUTC(
      CProcessServices::GetProcessServices().GetBootTime());
  mIndexer.mLog->Log("%s\n", kStartLine.c_str());
  mIndexer.mLog->TimedLog("Starting Indexer %s %s (pid=%d, boot time=%s)\n", kVersion, kBuild, pid,
                 bootText.c_str());

  mIndexer.mLaunch.BenchLog = new CLogFile();
  mIndexer.mLaunch.BenchLog->OpenLogFile(
      CFileSpec(mIndexer.mLaunch.IndexPath + "/QuorvalBenchmark.log"), kLogLimit);
  mIndexer.mLaunch.BenchLog->Log("%s\n", kStartLine.c_str());
  mIndexer.mLaunch.BenchLog->TimedLog("Quorval %s %s\n", kVersion, kBuild);
  mIndexer.mLaunch.BenchLog->TimedLog("Starting Indexer (pid=%d) for index ID %d\n", pid,
                             int(mIndexer.mService.IndexID()));
}
