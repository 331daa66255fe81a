// The end of a crawl session: commit, the location's counts, the contents phase after a
// names-only phase, and, behind the last session of an update, the pruning of vanished files.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Indexer.h"
#include "PruneSets.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "bedrock/LogOptions.h"

namespace {

constexpr int32_t kPathFlagCheckEmptyLocation = 4;

const char* LocationPhaseWord(int32_t phase) {
  switch (phase) {
    case Indexer::kPhaseUpdate: return "updates";
    case Indexer::kPhaseFileNames: return "filenames";
    case Indexer::kPhaseContents: return "file contents";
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

void Indexer::TerminateCrawlerSession() {
  mQuorval->CrawlSessionEnds();
  mCrawlingDone = false;
  mLastCrawledPath.clear();
  PrepareGetStatus(QuorvalProtocol::kTaskSorting);
  mQuorval->Sort(true, true);
  PrepareGetStatus(QuorvalProtocol::kTaskNone);

  const bool phaseLines = mLog && mLog->HasOption(LogOptions::kPhaseLines);
  auto elapsed = [this] { return Now() - mSessionStartTime; };
  auto logDuration = [&](const char* format, const char* name) {
    const int64_t e = elapsed();
    const int h = int(e / 3600), m = int((e / 60) % 60), sec = int(e % 60);
    if (name) {
      mLog->TimedLog(format, name, h, m, sec, int(e));
    } else {
      mLog->TimedLog(format, h, m, sec, int(e));
    }
  };
  if (phaseLines) logDuration("Indexing done for location in %02d:%02d:%02d (%d seconds)\n", nullptr);

  if (mCrawlerQueue.empty()) {
    mAbortRequested = false;
    return;
  }
  bool committed = !mSessionWriteFailed;
  if (mCrawlerQueue.front().Kind == 1 && !mCrawlerQueue.front().Aborted) {
    if (phaseLines) mLog->TimedLog("Committing...\n");
    committed = Commit() && committed;
    if (phaseLines && committed) {
      mLog->TimedLog("...Done\n");
      logDuration("Indexing + commit done for location %s in %02d:%02d:%02d (%d seconds)\n",
                  mCrawlerQueue.front().Location.QVDefID.c_str());
    }
  }
  const bool aborted = mAbortRequested;
  mAbortRequested = false;

  // A session cut short by a full disk (a write that failed, or the guard's abort) stays at
  // the front of the queue, to be walked again from its start once space is freed: what it
  // could not write is then written, and nothing of it counts as indexed meanwhile.
  if (mCrawlerQueue.front().Kind == 1 && !mCrawlerQueue.front().Aborted &&
      (!committed || (aborted && mDiskFull))) {
    CrawlerQueueElem& s = mCrawlerQueue.front();
    if (mLog) {
      mLog->TimedLog("### Indexing %s of %s not completed: %s; it is done again when the disk has "
                     "room ###\n",
                     LocationPhaseWord(s.Phase), s.Location.QVDefID.c_str(),
                     committed ? "stopped, the disk is full" : "its changes could not be written, the disk is full");
    }
    s.ResumePath.clear();
    s.ResumeProgress = 0;
    mCollectSeenDocuments = false;  // an update cut short prunes nothing
    mSeenDocuments.clear();
    mSessionWriteFailed = false;
    mStatusCode = mDiskFull ? QuorvalProtocol::StatusKind::kDiskFull : QuorvalProtocol::StatusKind::kIdle;
    WriteConfigFile(true);
    return;
  }

  if (mCrawlerQueue.front().Kind == 1) {
    const CrawlerQueueElem s = mCrawlerQueue.front();
    if (NeedsContentPhase(s.Phase, aborted, s.Location.FileTypes)) {
      CrawlerQueueElem next = s;
      next.Phase = kPhaseContents;
      next.ResumePath.clear();
      next.ResumeProgress = 0;
      mCrawlerQueue.push_back(next);
    }
    mStatusCode = mDiskFull ? QuorvalProtocol::StatusKind::kDiskFull : QuorvalProtocol::StatusKind::kIdle;

    std::u16string signature;
    GetLocationSignatures(s.Location, signature);
    IndexInfo* info = nullptr;
    for (IndexInfo& candidate : mIndexInfos) {
      if (candidate.Signature == signature) info = &candidate;
    }
    if (!info) {
      mIndexInfos.push_back(IndexInfo{signature, -1, -1});
      info = &mIndexInfos.back();
    }

    if (aborted) {
      mCollectSeenDocuments = false;
    } else {
      if (s.Phase == kPhaseUpdate || s.Phase == kPhaseFileNames) {
        info->NumberOfItems = int32_t(mItemsSeen);
        info->NumberOfExtractable = int32_t(mExtractableItemsSeen);
      } else if (s.Phase == kPhaseContents) {
        info->NumberOfExtractable = int32_t(mExtractableItemsSeen);
      }
      const bool nextPrunesPath = mCrawlerQueue.size() > 1 && mCrawlerQueue[1].Kind == 2 &&
                                  !mCrawlerQueue[1].PrunePath.empty();
      if (mItemsSeen == 0 && !nextPrunesPath && (s.PathFlags & kPathFlagCheckEmptyLocation)) {
        const std::string path = CUTFConverter::ToUTF8(s.Location.Path);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && EmptinessUntrustworthy(path)) {
          mPruningUnsafe = true;
        } else {
          // A location that vanished (an unmounted disk) keeps its documents.
          std::vector<int> docs;
          GetDocsAtAndInsidePath(s.Location.Path, docs);
          mSeenDocuments.insert(mSeenDocuments.end(), docs.begin(), docs.end());
        }
      }
    }

    for (IndexedLocation& location : mSettings.IndexedLocations) {
      if (!IdenticalLocationSignatures(location, s.Location)) continue;
      if (phaseLines) {
        mLog->TimedLog("Finished indexing %s of %s: %s (fileTypes=0x%08x, lastFileTypes=0x%08x)\n",
                       LocationPhaseWord(s.Phase), s.Location.QVDefID.c_str(),
                       CUTFConverter::ToUTF8(location.Path).c_str(), unsigned(location.FileTypes),
                       unsigned(location.LastIndexedFileTypes));
      }
      location.LastIndexedFileTypes = location.FileTypes;
      break;
    }
    mCrawlerQueue.pop_front();
    WriteConfigFile(true);
  }

  if (!mCrawlerQueue.empty() && mCrawlerQueue.front().Kind == 2) {
    const std::u16string prunePath = mCrawlerQueue.front().PrunePath;
    mCrawlerQueue.pop_front();
    mItemsTotal = mPhaseBase = mItemsDone = 0;
    mLastCrawledPath.clear();
    if (mCollectSeenDocuments && mPruningUnsafe) {
      mCollectSeenDocuments = false;
      mOrphanFilesNotPruned = true;
    } else if (mCollectSeenDocuments) {
      PruneOrphanDocuments(prunePath);
      Commit();  // the removals are as durable as the session's additions
      mCollectSeenDocuments = false;
      mSeenDocuments.clear();
      mOrphanFilesNotPruned = false;
    } else {
      mOrphanFilesNotPruned = false;
    }
  }
  if (mCrawlerQueue.empty()) {
    mLastUpdateStopDate = Now();
    if (mFirstUpdateStopDate == 0) mFirstUpdateStopDate = mLastUpdateStopDate;
  }
  WriteConfigFile(true);
  mQuorval->Sort(true, true);
  if (mCrawlerQueue.empty()) CompactAfterUpdate();
}

void Indexer::CompactAfterUpdate() {
  // A freshly built index shrinks by about half when compacted; the engine decides whether the
  // update added enough for that, and whether the disk has room.
  auto indexSize = [this] {
    int64_t unused = 0, size = 0;
    ReadEngineStatistics(unused, unused, unused, size, unused, unused, unused);
    return size;
  };
  try {
    const int64_t before = indexSize();
    if (mQuorval->CompactIfDue() && mLog) {
      mLog->TimedLog("Index compacted after the update: %lld KB, was %lld KB\n",
                     (long long)(indexSize() / 1024), (long long)(before / 1024));
    }
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "CompactAfterUpdate");
  }
}
