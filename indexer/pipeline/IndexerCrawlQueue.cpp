// Queuing crawl sessions: an update of all locations framed by its markers, single
// sessions, the resume list read back from "Config", aborts and the crawler's back-pressure.
//
// The duplicate test of QueueCrawlerSession looks only behind the last marker of the queue,
// that is inside the frame being built. A session that waits in an earlier frame belongs to
// that frame's end marker: refusing the new frame's session because of it would let the new
// end marker prune every document of that location (it never saw them).
#include <mxml.h>

#include "Indexer.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CProcessServices.h"

namespace {

constexpr const char16_t kPlaceholderPath[] = u"/FakePath_!&?*";

}  // namespace

void Indexer::HandleUpdate(bool scheduled) {
#if __has_include("CrawlerCommandSender.h")
  if (mQuorval) ReloadPrefs();
#endif
  if (mCrawlerQueue.empty() || mLastUpdateStartDate == 0) mLastUpdateStartDate = Now();
  if (mSettings.IndexedLocations.empty()) return;

  int64_t documents = 0, deleted = 0, unused = 0;
  ReadEngineStatistics(documents, deleted, unused, unused, unused, unused, unused);
  const bool holdsDocuments = documents > deleted;
  if (holdsDocuments) {
    CrawlerQueueElem start;
    start.Kind = 0;
    start.PathFlags = 0;
    mCrawlerQueue.push_back(start);
  }

  const size_t lengthBefore = mCrawlerQueue.size();
  bool anyEnabled = false;
  bool anyRefused = false;
  for (const IndexedLocation& location : mSettings.IndexedLocations) {
    if (!location.Enabled) continue;
    anyEnabled = true;
    const bool first = mCrawlerQueue.size() <= lengthBefore;
    if (!QueueCrawlerSession(location, 15, holdsDocuments ? kPhaseUpdate : kPhaseFileNames, u"",
                             0, first)) {
      anyRefused = true;
    }
  }
  const bool queuedSome = mCrawlerQueue.size() > lengthBefore;

  if (holdsDocuments && (queuedSome || !anyEnabled)) {
    if (anyRefused) {
      // A location that this frame does not walk would lose all its documents to the end
      // marker: this update prunes nothing.
      if (mLog) mLog->TimedLog("Update queued without pruning: a location could not be queued\n");
    } else {
      if (!anyEnabled) {
        CrawlerQueueElem placeholder;
        placeholder.Kind = 1;
        LocationForPath(kPlaceholderPath, 0, 2, true, placeholder.Location);
        placeholder.PathFlags = 0;
        placeholder.Phase = kPhaseUpdate;
        mCrawlerQueue.push_back(placeholder);
      }
      CrawlerQueueElem end;
      end.Kind = 2;
      end.PathFlags = 0;
      mCrawlerQueue.push_back(end);
    }
  }

  const bool archive = scheduled ? mSettings.ArchiveAfterScheduledUpdate
                                 : mSettings.ArchiveAfterManualUpdate;
  if (archive) ArchiveAfterUpdate();
}

bool Indexer::QueueCrawlerSession(const IndexedLocation& location, int32_t flags, int32_t phase,
                                  const std::u16string& resumePath, int32_t resumeProgress,
                                  bool firstOfUpdate) {
  try {
    mStarterSettings.ReadStarterSettings();
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "QueueCrawlerSession");
  }
  if (!location.Enabled) return false;
  if (!CheckAvailbleDiskSpace(true, false)) return false;

  // The frame being built starts behind the last marker; the front session is never
  // compared (its walk may already be past what changed).
  size_t frameStart = 1;
  for (size_t i = mCrawlerQueue.size(); i > 1; --i) {
    if (mCrawlerQueue[i - 1].Kind != 1) {
      frameStart = i;
      break;
    }
  }
  for (size_t i = frameStart; i < mCrawlerQueue.size(); ++i) {
    const CrawlerQueueElem& element = mCrawlerQueue[i];
    if (element.Kind == 1 && element.Phase == phase &&
        IdenticalLocationSignatures(element.Location, location)) {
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
  mCrawlerQueue.push_back(session);
  WriteConfigFile(true);
  return true;
}

void Indexer::ProcessResumeList() {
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
  WriteConfigFile(true);
}

void Indexer::AbortAndRemoveAllLocationsFromQueue() {
  if (mLog) mLog->TimedLog("Aborting indexing\n");
  if (mCrawlerQueue.empty()) return;
  PutCrawlerCommand(mxmlNewElement(MXML_NO_PARENT, "AbortCrawling"));
  mAbortRequested = true;
  if (mCrawlerQueue.front().Kind == 1) mCrawlerQueue.front().Aborted = true;
  mCrawlerQueue.resize(1);
}

void Indexer::AbortAndRemoveLocationFromQueue(const IndexedLocation& location) {
  if (mCrawlerQueue.empty()) return;
  const CrawlerQueueElem& front = mCrawlerQueue.front();
  if (front.Kind == 1 && IdenticalLocationSignatures(front.Location, location)) {
    PutCrawlerCommand(mxmlNewElement(MXML_NO_PARENT, "AbortCrawling"));
    mAbortRequested = true;
  }
  for (size_t i = 1; i < mCrawlerQueue.size();) {
    const CrawlerQueueElem& element = mCrawlerQueue[i];
    if (element.Kind == 1 && IdenticalLocationSignatures(element.Location, location)) {
      mCrawlerQueue.erase(mCrawlerQueue.begin() + long(i));
    } else {
      ++i;
    }
  }
}

void Indexer::CheckCrawlerBackPressure(size_t extractionQueueLength) {
  if (!mCrawlingPaused) return;
  if (extractionQueueLength > size_t(3) * size_t(MaxExtractors())) return;
  mCrawlingPaused = false;
  PutCrawlerCommand(mxmlNewElement(MXML_NO_PARENT, "ResumeCrawling"));
}

void Indexer::QuitAfterUpdateOnLaunch() {
  if (!mUpdateAtLaunch || mStatusCode != 100 || !mCrawlerQueue.empty()) return;
  if (CountQuorvalCommandReceivers() != 0) return;  // a client still works with the index
  const StarterSettings::Source* source = mStarterSettings.SearchSourceWithID(mIndexID);
  if (source && !source->KeepRunning) mQuit = true;
}

int32_t Indexer::MaxExtractors() const {
  // Fixed at start-up (pipeline/ExtractorPool.cpp); worked out afresh until then.
  return mExtractors.MaxExtractors();
}
