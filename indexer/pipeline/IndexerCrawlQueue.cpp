// Queuing crawl sessions: an update of all locations framed by its markers, single
// sessions, the resume list read back from "Config", aborts and the crawler's back-pressure.
//
// The duplicate test of QueueCrawlerSession looks only behind the last marker of the queue,
// that is inside the frame being built. A session that waits in an earlier frame belongs to
// that frame's end marker: refusing the new frame's session because of it would let the new
// end marker prune every document of that location (it never saw them).
#include <algorithm>

#include <mxml.h>

#include "pipeline/CrawlQueue.h"
#include "pipeline/CrawlerLink.h"
#include "core/IndexerEnv.h"
#include "core/IndexerPort.h"
#include "bedrock/CLogFile.h"
#include "common/CrawlerProtocol.h"
#include "toolbelt/HierarchicalException.h"

namespace {

constexpr const char16_t kPlaceholderPath[] = u"/FakePath_!&?*";

// Two path updates walk alike: everything a path update's location holds but its path.
bool WalkAlike(const IndexedLocation& a, const IndexedLocation& b) {
  return a.Enabled == b.Enabled && a.FileTypes == b.FileTypes &&
         a.IndexInvisibleFlags == b.IndexInvisibleFlags &&
         a.OnlyIndexFilenameWhenIndexingContent == b.OnlyIndexFilenameWhenIndexingContent &&
         a.IgnoredFolders == b.IgnoredFolders &&
         a.OnlyIndexInsideFolderPatterns == b.OnlyIndexInsideFolderPatterns &&
         a.OnlyIndexFilePatterns == b.OnlyIndexFilePatterns && a.QVDefID == b.QVDefID;
}

}  // namespace

CrawlQueue::CrawlQueue(IndexerEnv& env, IndexerPort& port, CrawlState& crawl, Quorval*& engine,
                       IndexSettings& settings, std::vector<ResumeItem>& resumeList,
                       const std::string& indexPath, const bool& sameVolume,
                       CLogFile*& benchLog, CrawlerLink& link)
    : mEnv(env),
      mPort(port),
      mCrawl(crawl),
      mQuorval(engine),
      mSettings(settings),
      mResumeList(resumeList),
      mIndexPath(indexPath),
      mSameVolume(sameVolume),
      mBenchLog(benchLog),
      mLink(link),
      mNextDiskCheckTime(env.Now()) {}

void CrawlQueue::HandleUpdate(bool scheduled) {
  CLogFile* log = mPort.GetLog();
  if (mQuorval) mHooks.reloadPrefs();
  if (mCrawl.Queue.empty() || mCrawl.LastUpdateStartDate == 0) {
    mCrawl.LastUpdateStartDate = mEnv.Now();
  }
  if (mSettings.IndexedLocations.empty()) return;

  int64_t documents = 0, deleted = 0, unused = 0;
  ReadEngineStatistics(documents, deleted, unused, unused, unused, unused, unused);
  const bool holdsDocuments = documents > deleted;
  if (holdsDocuments) {
    CrawlerQueueElem start;
    start.Kind = 0;
    start.PathFlags = 0;
    mCrawl.Queue.push_back(start);
  }

  const size_t lengthBefore = mCrawl.Queue.size();
  bool anyEnabled = false;
  bool anyRefused = false;
  for (const IndexedLocation& location : mSettings.IndexedLocations) {
    if (!location.Enabled) continue;
    anyEnabled = true;
    const bool first = mCrawl.Queue.size() <= lengthBefore;
    if (!QueueCrawlerSession(location, 15, holdsDocuments ? kPhaseUpdate : kPhaseFileNames, u"",
                             0, first)) {
      anyRefused = true;
    }
  }
  const bool queuedSome = mCrawl.Queue.size() > lengthBefore;

  if (holdsDocuments && (queuedSome || !anyEnabled)) {
    if (anyRefused) {
      // A location that this frame does not walk would lose all its documents to the end
      // marker: this update prunes nothing.
      if (log) log->TimedLog("Update queued without pruning: a location could not be queued\n");
    } else {
      if (!anyEnabled) {
        CrawlerQueueElem placeholder;
        placeholder.Kind = 1;
        mHooks.locationForPath(kPlaceholderPath, 0, 2, true, placeholder.Location);
        placeholder.PathFlags = 0;
        placeholder.Phase = kPhaseUpdate;
        mCrawl.Queue.push_back(placeholder);
      }
      CrawlerQueueElem end;
      end.Kind = 2;
      end.PathFlags = 0;
      mCrawl.Queue.push_back(end);
    }
  }

  const bool archive = scheduled ? mSettings.ArchiveAfterScheduledUpdate
                                 : mSettings.ArchiveAfterManualUpdate;
  if (archive) mHooks.archiveAfterUpdate();
}

bool CrawlQueue::QueueCrawlerSession(const IndexedLocation& location, int32_t flags,
                                     int32_t phase, const std::u16string& resumePath,
                                     int32_t resumeProgress, bool firstOfUpdate) {
  try {
    mHooks.readStarterSettings();
  } catch (...) {
    mPort.LogException(HierarchicalException::FromCurrentException(), "QueueCrawlerSession");
  }
  if (!location.Enabled) return false;
  if (!CheckAvailbleDiskSpace(true, false)) return false;

  // The frame being built starts behind the last marker; the front session is never
  // compared (its walk may already be past what changed).
  size_t frameStart = 1;
  for (size_t i = mCrawl.Queue.size(); i > 1; --i) {
    if (mCrawl.Queue[i - 1].Kind != 1) {
      frameStart = i;
      break;
    }
  }
  for (size_t i = frameStart; i < mCrawl.Queue.size(); ++i) {
    const CrawlerQueueElem& element = mCrawl.Queue[i];
    if (element.Kind == 1 && element.Phase == phase &&
        mHooks.identicalLocations(element.Location, location)) {
      return true;
    }
  }

  CrawlerQueueElem session;
  session.Kind = 1;
  session.Location = location;
  session.PathFlags = flags;
  session.Phase = phase;
  session.ResumePath = resumePath;
  session.ResumeProgress = resumeProgress;
  session.FirstOfUpdate = firstOfUpdate;
  mCrawl.Queue.push_back(session);
  mHooks.writeConfig();
  return true;
}

void CrawlQueue::QueuePathUpdate(const IndexedLocation& location) {
  std::deque<CrawlerQueueElem>& queue = mCrawl.Queue;
  const size_t n = queue.size();
  // A start marker is taken off when its frame starts: behind one, nothing has started.
  const bool lastFrameWaits = n >= 3 && queue[n - 3].Kind == 0 && queue[n - 2].Kind == 1 &&
                              queue[n - 1].Kind == 2 && !queue[n - 1].PrunePath.empty();
  if (lastFrameWaits) {
    CrawlerQueueElem& session = queue[n - 2];
    if (session.Phase == kPhaseUpdate && session.PathFlags == 0 &&
        WalkAlike(session.Location, location)) {
      if (!location.Enabled || !CheckAvailbleDiskSpace(true, false)) return;
      const std::u16string& path = location.Path;
      const bool known = session.Location.Path == path ||
                         std::find(session.MorePaths.begin(), session.MorePaths.end(), path) !=
                             session.MorePaths.end();
      if (!known) {
        session.MorePaths.push_back(path);
        queue[n - 1].MorePaths.push_back(path);
        // "Config" holds the whole queue: written for every path of a burst, it would cost
        // more than the update. It is written now and then, and before the session starts.
        const int64_t now = mEnv.MonotonicMicroseconds();
        if (now - mLastMergeConfigWrite >= kMergeConfigMicros) {
          mHooks.writeConfig();
          mLastMergeConfigWrite = now;
          mMergedPathsUnsaved = false;
        } else {
          mMergedPathsUnsaved = true;
        }
      }
      return;
    }
  }

  CrawlerQueueElem start;
  start.Kind = 0;
  start.PathFlags = 0;
  queue.push_back(start);
  const size_t length = queue.size();
  QueueCrawlerSession(location, 0, kPhaseUpdate, u"", 0, true);
  if (queue.size() > length) {
    CrawlerQueueElem end;
    end.Kind = 2;
    end.PathFlags = 0;
    end.PrunePath = location.Path;
    queue.push_back(end);
  } else {
    queue.pop_back();  // nothing queued: the start marker goes again
  }
}

void CrawlQueue::ProcessResumeList() {
  if (mResumeList.empty()) return;
  bool first = true;
  const std::vector<ResumeItem> entries = std::move(mResumeList);
  mResumeList.clear();
  for (const ResumeItem& entry : entries) {
    if (!entry.Location.Enabled) continue;
    QueueCrawlerSession(entry.Location, entry.PathFlags, entry.Phase, entry.ResumePath,
                        entry.ResumeProgress, first);
    first = false;
  }
  mHooks.writeConfig();
}

void CrawlQueue::AbortAndRemoveAllLocationsFromQueue() {
  CLogFile* log = mPort.GetLog();
  if (log) log->TimedLog("Aborting indexing\n");
  if (mCrawl.Queue.empty()) return;
  mLink.PutCrawlerCommand(
      XMLTree(mxmlNewElement(MXML_NO_PARENT, CrawlerProtocol::abortCrawling)));
  mCrawl.AbortRequested = true;
  if (mCrawl.Queue.front().Kind == 1) mCrawl.Queue.front().Aborted = true;
  mCrawl.Queue.resize(1);
}

void CrawlQueue::AbortAndRemoveLocationFromQueue(const IndexedLocation& location) {
  if (mCrawl.Queue.empty()) return;
  const CrawlerQueueElem& front = mCrawl.Queue.front();
  if (front.Kind == 1 && mHooks.identicalLocations(front.Location, location)) {
    mLink.PutCrawlerCommand(
        XMLTree(mxmlNewElement(MXML_NO_PARENT, CrawlerProtocol::abortCrawling)));
    mCrawl.AbortRequested = true;
  }
  for (size_t i = 1; i < mCrawl.Queue.size();) {
    const CrawlerQueueElem& element = mCrawl.Queue[i];
    if (element.Kind == 1 && mHooks.identicalLocations(element.Location, location)) {
      mCrawl.Queue.erase(mCrawl.Queue.begin() + long(i));
    } else {
      ++i;
    }
  }
}

void CrawlQueue::CheckCrawlerBackPressure(size_t extractionQueueLength) {
  if (!mCrawl.CrawlingPaused) return;
  if (extractionQueueLength > size_t(3) * size_t(mHooks.maxExtractors())) return;
  mCrawl.CrawlingPaused = false;
  mLink.PutCrawlerCommand(
      XMLTree(mxmlNewElement(MXML_NO_PARENT, CrawlerProtocol::resumeCrawling)));
}
