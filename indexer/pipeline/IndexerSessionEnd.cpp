// The end of a crawl session: commit, the location's counts, the contents phase after a
// names-only phase, and, behind the last session of an update, the pruning of vanished files.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pipeline/CrawlQueue.h"
#include "core/IndexerEnv.h"
#include "core/IndexerPort.h"
#include "pipeline/PruneSets.h"
#include "pipeline/SessionEnd.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "toolbelt/HierarchicalException.h"
#include "bedrock/LogOptions.h"

namespace {

constexpr int32_t kPathFlagCheckEmptyLocation = 4;

const char* LocationPhaseWord(int32_t phase) {
  switch (phase) {
    case kPhaseUpdate: return "updates";
    case kPhaseFileNames: return "filenames";
    case kPhaseContents: return "file contents";
    default: return "?";
  }
}

// An existing location that reported nothing cannot be trusted to be empty when it cannot be
// read, or when it is a mount point (a volume that may not be mounted as it should be).
bool EmptinessUntrustworthy(const std::string& path) {
  if (::access(path.c_str(), R_OK | X_OK) != 0) return true;
  struct stat self {}, parent {};
  if (::stat(path.c_str(), &self) != 0) return true;
  const std::string up = path + "/..";
  if (::stat(up.c_str(), &parent) != 0) return false;
  return self.st_dev != parent.st_dev;
}

}  // namespace

SessionEnd::SessionEnd(IndexerEnv& env, IndexerPort& port, CrawlState& crawl, Quorval*& engine,
                       IndexSettings& settings, std::vector<IndexInfo>& indexInfos,
                       CrawlQueue& queue, IndexerDocDataCallbacks& docDataCallbacks,
                       const int32_t& indexMajorVersion, const int32_t& indexMinorVersion)
    : mEnv(env),
      mPort(port),
      mCrawl(crawl),
      mQuorval(engine),
      mSettings(settings),
      mIndexInfos(indexInfos),
      mQueue(queue),
      mDocDataCallbacks(docDataCallbacks),
      mIndexMajorVersion(indexMajorVersion),
      mIndexMinorVersion(indexMinorVersion) {}

void SessionEnd::TerminateCrawlerSession() {
  CLogFile* log = mPort.GetLog();
  mQuorval->CrawlSessionEnds();
  mCrawl.CrawlingDone = false;
  mCrawl.LastCrawledPath.clear();
  mHooks.prepareGetStatus(QuorvalProtocol::kTaskSorting);
  mQuorval->Sort(true, true);
  mHooks.prepareGetStatus(QuorvalProtocol::kTaskNone);

  const bool phaseLines = log && log->HasOption(LogOptions::kPhaseLines);
  auto elapsed = [this] { return mEnv.Now() - mCrawl.SessionStartTime; };
  auto logDuration = [&](const char* format, const char* name) {
    const int64_t e = elapsed();
    const int h = int(e / 3600), m = int((e / 60) % 60), sec = int(e % 60);
    if (name) {
      log->TimedLog(format, name, h, m, sec, int(e));
    } else {
      log->TimedLog(format, h, m, sec, int(e));
    }
  };
  if (phaseLines) logDuration("Indexing done for location in %02d:%02d:%02d (%d seconds)\n", nullptr);

  if (mCrawl.Queue.empty()) {
    mCrawl.AbortRequested = false;
    return;
  }
  bool committed = !mCrawl.SessionWriteFailed;
  bool sessionCommitted = false;  // everything written so far is in the index's last commit
  if (mCrawl.Queue.front().Kind == 1 && !mCrawl.Queue.front().Aborted) {
    if (phaseLines) log->TimedLog("Committing...\n");
    sessionCommitted = Commit();
    committed = sessionCommitted && committed;
    if (phaseLines && committed) {
      log->TimedLog("...Done\n");
      logDuration("Indexing + commit done for location %s in %02d:%02d:%02d (%d seconds)\n",
                  mCrawl.Queue.front().Location.QVDefID.c_str());
    }
  }
  const bool aborted = mCrawl.AbortRequested;
  mCrawl.AbortRequested = false;

  // A session cut short by a full disk (a write that failed, or the guard's abort) stays at
  // the front of the queue, to be walked again from its start once space is freed: what it
  // could not write is then written, and nothing of it counts as indexed meanwhile.
  if (mCrawl.Queue.front().Kind == 1 && !mCrawl.Queue.front().Aborted &&
      (!committed || (aborted && mCrawl.DiskFull))) {
    CrawlerQueueElem& s = mCrawl.Queue.front();
    if (log) {
      log->TimedLog("### Indexing %s of %s not completed: %s; it is done again when the disk has "
                    "room ###\n",
                    LocationPhaseWord(s.Phase), s.Location.QVDefID.c_str(),
                    committed ? "stopped, the disk is full" : "its changes could not be written, the disk is full");
    }
    s.ResumePath.clear();
    s.ResumeProgress = 0;
    mCrawl.CollectSeenDocuments = false;  // an update cut short prunes nothing
    mCrawl.SeenDocuments.clear();
    mCrawl.SessionWriteFailed = false;
    mCrawl.StatusCode = mCrawl.DiskFull ? QuorvalProtocol::StatusKind::kDiskFull : QuorvalProtocol::StatusKind::kIdle;
    mHooks.writeConfig();
    return;
  }

  if (mCrawl.Queue.front().Kind == 1) {
    const CrawlerQueueElem s = mCrawl.Queue.front();
    if (NeedsContentPhase(s.Phase, aborted, s.Location.FileTypes)) {
      CrawlerQueueElem next = s;
      next.Phase = kPhaseContents;
      next.ResumePath.clear();
      next.ResumeProgress = 0;
      mCrawl.Queue.push_back(next);
    }
    mCrawl.StatusCode = mCrawl.DiskFull ? QuorvalProtocol::StatusKind::kDiskFull : QuorvalProtocol::StatusKind::kIdle;

    std::u16string signature;
    mHooks.locationSignature(s.Location, signature);
    IndexInfo* info = nullptr;
    for (IndexInfo& candidate : mIndexInfos) {
      if (candidate.Signature == signature) info = &candidate;
    }
    if (!info) {
      mIndexInfos.push_back(IndexInfo{signature, -1, -1});
      info = &mIndexInfos.back();
    }

    if (aborted) {
      mCrawl.CollectSeenDocuments = false;
    } else if (!s.MorePaths.empty()) {
      // Merged path updates: their counts are not any one location's.
    } else {
      if (s.Phase == kPhaseUpdate || s.Phase == kPhaseFileNames) {
        info->NumberOfItems = int32_t(mCrawl.ItemsSeen);
        info->NumberOfExtractable = int32_t(mCrawl.ExtractableItemsSeen);
      } else if (s.Phase == kPhaseContents) {
        info->NumberOfExtractable = int32_t(mCrawl.ExtractableItemsSeen);
      }
      const bool nextPrunesPath = mCrawl.Queue.size() > 1 && mCrawl.Queue[1].Kind == 2 &&
                                  !mCrawl.Queue[1].PrunePath.empty();
      if (mCrawl.ItemsSeen == 0 && !nextPrunesPath && (s.PathFlags & kPathFlagCheckEmptyLocation)) {
        const std::string path = CUTFConverter::ToUTF8(s.Location.Path);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && EmptinessUntrustworthy(path)) {
          mCrawl.PruningUnsafe = true;
        } else {
          // A location that vanished (an unmounted disk) keeps its documents.
          std::vector<int> docs;
          GetDocsAtAndInsidePath(s.Location.Path, docs);
          mCrawl.SeenDocuments.insert(mCrawl.SeenDocuments.end(), docs.begin(), docs.end());
        }
      }
    }

    for (IndexedLocation& location : mSettings.IndexedLocations) {
      if (!mHooks.identicalLocations(location, s.Location)) continue;
      if (phaseLines) {
        log->TimedLog("Finished indexing %s of %s: %s (fileTypes=0x%08x, lastFileTypes=0x%08x)\n",
                      LocationPhaseWord(s.Phase), s.Location.QVDefID.c_str(),
                      CUTFConverter::ToUTF8(location.Path).c_str(), unsigned(location.FileTypes),
                      unsigned(location.LastIndexedFileTypes));
      }
      location.LastIndexedFileTypes = location.FileTypes;
      break;
    }
    mCrawl.Queue.pop_front();
    mHooks.writeConfig();
  }

  if (!mCrawl.Queue.empty() && mCrawl.Queue.front().Kind == 2) {
    std::vector<std::u16string> prunePaths;
    if (!mCrawl.Queue.front().PrunePath.empty()) {
      prunePaths.push_back(mCrawl.Queue.front().PrunePath);
      for (std::u16string& more : mCrawl.Queue.front().MorePaths)
        prunePaths.push_back(std::move(more));
    }
    mCrawl.Queue.pop_front();
    mCrawl.ItemsTotal = mCrawl.PhaseBase = mCrawl.ItemsDone = 0;
    mCrawl.LastCrawledPath.clear();
    if (mCrawl.CollectSeenDocuments && mCrawl.PruningUnsafe) {
      mCrawl.CollectSeenDocuments = false;
      mCrawl.OrphanFilesNotPruned = true;
    } else if (mCrawl.CollectSeenDocuments) {
      // The removals are as durable as the session's additions; with none, the session's
      // commit just made holds everything (a commit of nothing still syncs the index).
      if (PruneOrphanDocuments(prunePaths) > 0 || !sessionCommitted) Commit();
      mCrawl.CollectSeenDocuments = false;
      mCrawl.SeenDocuments.clear();
      mCrawl.OrphanFilesNotPruned = false;
    } else {
      mCrawl.OrphanFilesNotPruned = false;
    }
  }
  if (mCrawl.Queue.empty()) {
    mCrawl.LastUpdateStopDate = mEnv.Now();
    if (mCrawl.FirstUpdateStopDate == 0) mCrawl.FirstUpdateStopDate = mCrawl.LastUpdateStopDate;
  }
  mHooks.writeConfig();
  mQuorval->Sort(true, true);
  if (mCrawl.Queue.empty()) CompactAfterUpdate();
}

void SessionEnd::CompactAfterUpdate() {
  CLogFile* log = mPort.GetLog();
  // A freshly built index shrinks by about half when compacted; the engine decides whether the
  // update added enough for that, and whether the disk has room.
  auto indexSize = [this] {
    int64_t unused = 0, size = 0;
    mQueue.ReadEngineStatistics(unused, unused, unused, size, unused, unused, unused);
    return size;
  };
  try {
    const int64_t before = indexSize();
    if (mQuorval->CompactIfDue() && log) {
      log->TimedLog("Index compacted after the update: %lld KB, was %lld KB\n",
                    (long long)(indexSize() / 1024), (long long)(before / 1024));
    }
  } catch (...) {
    mPort.LogException(HierarchicalException::FromCurrentException(), "CompactAfterUpdate");
  }
}
