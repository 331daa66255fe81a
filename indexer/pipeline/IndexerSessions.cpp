// Starting crawl sessions: the front of the crawl queue goes to the crawler with
// "StartCrawling" when the indexer is idle; the statistics of an indexing phase are written
// when its last session has ended; the free-space guard that every start asks first.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <mxml.h>

#include "pipeline/CrawlQueue.h"
#include "pipeline/CrawlerLink.h"
#include "core/GroupDigits.h"
#include "core/IndexerEnv.h"
#include "core/IndexerPort.h"
#include "pipeline/PruneSets.h"
#include "core/SimpleSysCtl.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"
#include "bedrock/LogOptions.h"
#include "common/CrawlerProtocol.h"

namespace {

// Turns the front element of the crawl queue into a running crawler session and sets the counters
// and status that the session's end reads. CheckCrawlerQueue closes the statistics of a finished
// phase, lets the disk guard and the crawler link hold back the start, then builds the command and
// sends it last. The methods share mCrawl, where a status other than idle blocks another start.
// The element stays at the front while its session runs, and TerminateCrawlerSession removes it or
// leaves it there to be walked again. CrawlQueueWakeTime gives the time at which a full disk or a
// failed start needs another look.
constexpr int64_t kPeriodicCommitSeconds = 600;
constexpr int64_t kDiskCheckSeconds = 10;
// A crawler that could not be started is not tried again on every turn of the loop.
constexpr int64_t kCrawlerStartRetrySeconds = 10;

const char* PhaseWord(int32_t phase) {
  switch (phase) {
    case kPhaseUpdate: return "updating";
    case kPhaseFileNames: return "filenames";
    case kPhaseContents: return "contents";
    default: return "";
  }
}

const char* LocationPhaseWord(int32_t phase) {
  switch (phase) {
    case kPhaseUpdate: return "updates";
    case kPhaseFileNames: return "filenames";
    case kPhaseContents: return "file contents";
    default: return "?";
  }
}

// The result is a std::string, so it stays valid after the local buffer is gone.
std::string Grouped(long long number) {
  char buffer[32];
  return groupDigits(number, buffer);
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  CUTFConverter::ConvertUTF16toUTF8(text, out);
  return out;
}

}  // namespace

// Callers pass one dummy variable for several outputs they don't need, so a wanted figure must
// have a variable of its own or a later assignment overwrites it. Without an engine every figure
// is 0, which callers treat like an empty index.
void CrawlQueue::ReadEngineStatistics(int64_t& documents, int64_t& deleted, int64_t& words,
                                      int64_t& indexSize, int64_t& temporarySize,
                                      int64_t& contents, int64_t& rawFiles) {
  documents = deleted = words = indexSize = temporarySize = contents = rawFiles = 0;
  if (!mQuorval) return;
  QuorvalStatistics statistics;
  mQuorval->GetStatistics(statistics);
  documents = statistics.documents;
  deleted = statistics.deletedDocuments;
  words = statistics.distinctWords;
  indexSize = statistics.indexSize;
  temporarySize = statistics.temporarySize;
  contents = statistics.storedContentsSize;
  rawFiles = statistics.storedRawFilesSize;
}

// Returns true when indexing may go on. It also moves the status into and out of kDiskFull, so a
// call can stop a running session or make the queue startable again. assumeFull lets a caller
// declare the disk full whatever the measurement says, and that verdict holds until the next real
// check.
bool CrawlQueue::CheckAvailbleDiskSpace(bool forceCheck, bool assumeFull) {
  CLogFile* log = mPort.GetLog();
  const int64_t now = mEnv.Now();
  // Within ten seconds of a check the earlier verdict is reused: after a check at 100, an unforced
  // call at 105 returns the stored answer and one at 110 measures again.
  if (!forceCheck && !assumeFull && now < mNextDiskCheckTime) return !mCrawl.DiskFull;

  // The volume of the index folder, else of the package (before the engine has made the
  // folder); an unknown volume (UINT64_MAX) does not stop indexing.
  std::string indexFolder = mIndexPath, package;
  if (mQuorval) mQuorval->GetIndexFiles(indexFolder, package);
  uint64_t freeBytes = mEnv.FreeBytes(indexFolder);
  if (freeBytes == UINT64_MAX && indexFolder != mIndexPath &&
      ::access(indexFolder.c_str(), F_OK) != 0) {
    freeBytes = mEnv.FreeBytes(mIndexPath);
  }
  int64_t unused = 0, indexSize = 0;
  ReadEngineStatistics(unused, unused, unused, indexSize, unused, unused, unused);
  // The size is signed, so it is clamped to 0 first: a negative value cast to uint64_t would
  // become a huge requirement and report a full disk.
  uint64_t needed = DiskSpaceNeeded(uint64_t(std::max<int64_t>(indexSize, 0)), mSameVolume);
  // After a commit that did not fit, room for it too (its size is not known: as much as the
  // index, at least 8 MB), so that the session is not run again only to fail again.
  if (mCrawl.LastCommitFailed) needed += std::max<uint64_t>(uint64_t(std::max<int64_t>(indexSize, 0)), 8u << 20);
  // The old state is kept because only the change to full aborts and logs. A disk that stays full
  // passes through here on later checks without repeating either.
  const bool wasFull = mCrawl.DiskFull;
  mCrawl.DiskFull = assumeFull || freeBytes < needed;
  if (!wasFull && mCrawl.DiskFull) {
    // The test depends on the numeric order of the StatusKind values, and must come before the
    // status is overwritten below. The abort request stays set until TerminateCrawlerSession reads
    // it and, finding DiskFull as well, keeps the session at the front of the queue for another
    // walk.
    if (mCrawl.StatusCode >= QuorvalProtocol::StatusKind::kCrawling &&
        mCrawl.StatusCode <= QuorvalProtocol::StatusKind::kUpdating) {
      mCrawl.AbortRequested = true;
    }
    mCrawl.StatusCode = QuorvalProtocol::StatusKind::kDiskFull;
    mLink.PutCrawlerCommand(
        XMLTree(mxmlNewElement(MXML_NO_PARENT, CrawlerProtocol::abortCrawling)));
    if (log) {
      log->TimedLog("### Disk full: %llu bytes free, %llu needed for the index; crawling "
                    "stops until space is freed ###\n",
                    (unsigned long long)freeBytes, (unsigned long long)needed);
    }
  } else if (!mCrawl.DiskFull && mCrawl.StatusCode == QuorvalProtocol::StatusKind::kDiskFull) {
    // Idle is what CheckCrawlerQueue waits for, so this assignment is what lets a queued session
    // start again.
    mCrawl.StatusCode = QuorvalProtocol::StatusKind::kIdle;
    if (log) {
      log->TimedLog("Free disk space is enough again (%llu bytes free, %llu needed)\n",
                    (unsigned long long)freeBytes, (unsigned long long)needed);
    }
  }
  mNextDiskCheckTime = now + kDiskCheckSeconds;
  return !mCrawl.DiskFull;
}

// Describes mCurrentPhase, so it must run before the next session start replaces that value. The
// completion line goes to both logs, the detailed figures to the bench log alone.
void CrawlQueue::WritePhaseStatistics(int64_t elapsed) {
  int64_t documents, deleted, words, indexSize, temporarySize, contents, rawFiles;
  ReadEngineStatistics(documents, deleted, words, indexSize, temporarySize, contents, rawFiles);
  const char* word = PhaseWord(mCurrentPhase);
  const char* kind = mPhaseBeganOnEmptyIndex ? "empty" : "existing";
  // Splits seconds into clock parts: 3725 gives h = 1, m = 62 % 60 = 2, s = 5, printed as
  // 01:02:05.
  const int h = int(elapsed / 3600), m = int((elapsed / 60) % 60), s = int(elapsed % 60);
  const int running = int(mHooks.extractorThreadCount());
  for (CLogFile* out : {mPort.GetLog(), mBenchLog}) {
    if (!out) continue;
    out->TimedLog("Completed indexing phase (%s in %s index) done in %02d:%02d:%02d (%d "
                  "seconds), using %d extractor processes (%d allowed)\n",
                  word, kind, h, m, s, int(elapsed), running, int(mHooks.maxExtractors()));
  }
  if (!mBenchLog) return;
  mBenchLog->Log("Number of documents in the index: %s\n", Grouped(documents).c_str());
  mBenchLog->Log("Number of obsolete documents in the index: %s\n", Grouped(deleted).c_str());
  mBenchLog->Log("Number of active documents in the index: %s\n",
                 Grouped(documents - deleted).c_str());
  mBenchLog->Log("Number of distinct words: %s\n", Grouped(words).c_str());
  // Sizes are decimal units: 2,500,000,000 bytes print as 2.500 GB.
  mBenchLog->Log("Index size: %0.3f GB\n", double(indexSize) / 1000.0 / 1000.0 / 1000.0);
  mBenchLog->Log("Temporary (compacting) size: %0.3f GB\n",
                 double(temporarySize) / 1000.0 / 1000.0 / 1000.0);
  mBenchLog->Log("Stored contents: %0.3f GB\n", double(contents) / 1000.0 / 1000.0 / 1000.0);
  mBenchLog->Log("Stored documents : %0.3f GB\n", double(rawFiles) / 1000.0 / 1000.0 / 1000.0);
  if (mCurrentPhase != kPhaseContents) return;
  // An index without documents has no average: no division by zero.
  if (documents > 0) {
    mBenchLog->Log("Average file content size : %0.3f kB\n",
                   double(contents) / 1000.0 / double(documents));
  }
  // The stored contents divided by this phase's time is a speed only if the index began empty;
  // otherwise contents from earlier phases would count too. A phase shorter than one second is
  // taken as one second, which avoids dividing by zero.
  if (mPhaseBeganOnEmptyIndex) {
    const double seconds = elapsed > 0 ? double(elapsed) : 1.0;
    mBenchLog->Log("Average indexing speed: %0.3f MB/s\n",
                   double(contents) / 1000.0 / 1000.0 / seconds);
    mPhaseBeganOnEmptyIndex = false;
  }
  // The sysctl fills a struct whose first three 64-bit fields are total, available and used bytes,
  // hence indexes 0 and 2. The 32 is the size of this array in bytes, and the shift by 20 turns
  // bytes into MiB.
  uint64_t swap[4] = {0, 0, 0, 0};
  if (SimpleSysCtl("vm.swapusage", swap, 32)) {
    mBenchLog->Log("Swap: %lld MiB allocated\n", (long long)(swap[0] >> 20));
    mBenchLog->Log("Swap: %lld MiB used\n", (long long)(swap[2] >> 20));
  }
}

// Gives a definite time in two cases, a full disk and a pending retry of the crawler start;
// otherwise it returns 0. A disk check that is overdue yields the present time, not one in the
// past.
int64_t CrawlQueue::CrawlQueueWakeTime() {
  const int64_t now = mEnv.Now();
  // While the disk is full the loop wakes for every check, whatever the queue holds.
  if (mCrawl.StatusCode == QuorvalProtocol::StatusKind::kDiskFull) return mNextDiskCheckTime > now ? mNextDiskCheckTime : now;
  if (mCrawl.Queue.empty()) return 0;
  if (mCrawl.StatusCode == QuorvalProtocol::StatusKind::kIdle && mNextCrawlerStartTry > now && !mLink.CrawlerLinkExists()) {
    return mNextCrawlerStartTry;
  }
  return 0;
}

// Can be called on every turn of the loop: each condition that isn't met returns early and leaves
// the session queued. restartClock false keeps the earlier SessionStartTime, so the elapsed time
// runs on across sessions.
void CrawlQueue::CheckCrawlerQueue(bool restartClock) {
  CLogFile* log = mPort.GetLog();
  const bool phaseLines = log && log->HasOption(LogOptions::kPhaseLines);
  if (mPhaseLogStartTime != 0) {
    // A phase covers consecutive sessions of the same kind: names sessions for three locations
    // give one statistics block, written when the front is something else or the queue is empty.
    const bool goesOn = !mCrawl.Queue.empty() && mCrawl.Queue.front().Kind == 1 &&
                        mCrawl.Queue.front().Phase == mCurrentPhase;
    if (!goesOn) {
      if (phaseLines) WritePhaseStatistics(mEnv.Now() - mPhaseLogStartTime);
      mPhaseLogStartTime = 0;
    }
  }

  // While the disk is full the cached check (every 10 s) runs on each turn, whatever the
  // queue holds: freeing space brings the status back to idle, and a waiting session starts.
  if (mCrawl.StatusCode == QuorvalProtocol::StatusKind::kDiskFull) CheckAvailbleDiskSpace(false, false);
  mHooks.archiveIfUpdateDone();
  // The status is read again here because the disk check above may just have set it back to idle.
  if (mCrawl.StatusCode != QuorvalProtocol::StatusKind::kIdle || mCrawl.Queue.empty()) return;

  // Kind 0 marks the start of an update. The list of seen documents must start empty, since the
  // Kind 2 element behind the last session prunes against it in TerminateCrawlerSession.
  if (mCrawl.Queue.front().Kind == 0) {
    mCrawl.CollectSeenDocuments = true;
    mCrawl.PruningUnsafe = false;
    mCrawl.SeenDocuments.clear();
    mCrawl.Queue.pop_front();
    if (mCrawl.Queue.empty()) return;
  }
  if (mCrawl.Queue.front().Kind != 1) return;
  // Forced, so that a session isn't started on a verdict up to ten seconds old.
  if (!CheckAvailbleDiskSpace(true, false)) return;

  if (!mLink.CrawlerLinkExists()) {
    if (mEnv.Now() < mNextCrawlerStartTry) return;
    bool started = false;
    try {
      started = mLink.StartCrawlerForSession();
    } catch (...) {
      mPort.LogException(HierarchicalException::FromCurrentException(), "CheckCrawlerQueue");
    }
    if (!started) {
      // Sending "StartCrawling" to no crawler would leave a session that never ends.
      mNextCrawlerStartTry = mEnv.Now() + kCrawlerStartRetrySeconds;
      if (log) {
        log->TimedLog("### Could not start the crawler; the session stays queued and the "
                      "start is tried again in %d seconds ###\n",
                      int(kCrawlerStartRetrySeconds));
      }
      return;
    }
  }

  // A reference into the queue, not a copy: clearing the resume fields below changes the queued
  // element, which writeConfig then saves.
  CrawlerQueueElem& s = mCrawl.Queue.front();
  // Reset before the command goes out, because these values are read at the session's end as the
  // location's counts and its write result.
  mCrawl.ItemsSeen = 0;
  mCrawl.SessionWriteFailed = false;
  mCrawl.ExtractableItemsSeen = 0;
  XMLTree command(mxmlNewElement(MXML_NO_PARENT, CrawlerProtocol::startCrawling));
  mxml_node_t* start = command.get();
  XMLHelper::AddString(start, "Path", s.Location.Path, true);
  for (const std::u16string& more : s.MorePaths) XMLHelper::AddString(start, "Path", more, true);
  XMLHelper::AddInt(start, "PathFlags", s.PathFlags);
  XMLHelper::AddInt(start, "FileTypeMask", int32_t(s.Location.FileTypes));
  XMLHelper::AddBool(start, "OnlyExtractable",
                     s.Phase == kPhaseContents || s.Location.OnlyIndexFilenameWhenIndexingContent);
  mHooks.writeStringArray(start, nullptr, "IgnoreFolder", s.Location.IgnoredFolders);
  mHooks.writeStringArray(start, nullptr, "OnlyIndexInsideFolderPattern",
                         s.Location.OnlyIndexInsideFolderPatterns);
  mHooks.writeStringArray(start, nullptr, "OnlyIndexFilePattern",
                         s.Location.OnlyIndexFilePatterns);
  XMLHelper::AddInt(start, "IndexInvisibleFlags", s.Location.IndexInvisibleFlags);
  // Scales with the extractors allowed: 8 of them give a pause after 96 items.
  XMLHelper::AddInt(start, "PauseAfterNbItems", 12 * mHooks.maxExtractors());
  int32_t r = 0;
  if (mMergedPathsUnsaved) {
    mMergedPathsUnsaved = false;
    mHooks.writeConfig();
  }
  // A resume point is used once. It is cleared and the configuration saved before the crawl
  // begins, so a later walk of this element doesn't start in the middle by mistake. Its progress
  // lives on in r as the starting count.
  if (!s.ResumePath.empty()) {
    XMLHelper::AddString(start, CrawlerProtocol::startCrawlingResumeAt, s.ResumePath, true);
    s.ResumePath.clear();
    r = s.ResumeProgress;
    s.ResumeProgress = 0;
    mHooks.writeConfig();
  }

  if (restartClock) mCrawl.SessionStartTime = mEnv.Now();
  // Zero means that no phase is being timed, so later sessions of the same phase leave the start
  // time and mCurrentPhase alone.
  if (mPhaseLogStartTime == 0) {
    mPhaseLogStartTime = mCrawl.SessionStartTime != 0 ? mCrawl.SessionStartTime : mEnv.Now();
    mCurrentPhase = s.Phase;
    if (phaseLines) {
      if (s.Phase == kPhaseUpdate) {
        mPhaseBeganOnEmptyIndex = false;
      } else if (s.Phase == kPhaseFileNames) {
        // A names phase decides whether the index counts as empty. A contents phase doesn't set
        // the flag and so inherits the answer, as by then the names have already filled the index.
        int64_t documents, unused;
        ReadEngineStatistics(documents, unused, unused, unused, unused, unused, unused);
        mPhaseBeganOnEmptyIndex = documents == 0;
      }
      const char* kind = mPhaseBeganOnEmptyIndex ? "empty" : "existing";
      log->TimedLog("Starting indexing phase (%s in %s index)\n", PhaseWord(s.Phase), kind);
      if (mBenchLog) {
        mBenchLog->Log("------------------------------------\n");
        mBenchLog->TimedLog("Starting indexing phase (%s in %s index)\n", PhaseWord(s.Phase),
                            kind);
      }
    }
  }
  if (phaseLines) {
    log->TimedLog("Starting indexing %s for location %s: %s (fileTypes=0x%08x, "
                  "lastFileTypes=0x%08x)\n",
                  LocationPhaseWord(s.Phase), s.Location.QVDefID.c_str(),
                  Utf8(s.Location.Path).c_str(), unsigned(s.Location.FileTypes),
                  unsigned(s.Location.LastIndexedFileTypes));
  }
  mCrawl.NextPeriodicCommitTime = mCrawl.SessionStartTime + kPeriodicCommitSeconds;
  mCrawl.LastCrawledPath.clear();

  switch (s.Phase) {
    case kPhaseContents:
      mCrawl.StatusCode = QuorvalProtocol::StatusKind::kIndexing;
      // Progress restarts with the first session of the update, from r if it was resumed; later
      // sessions add to the running count.
      if (s.FirstOfUpdate) {
        mCrawl.PhaseBase = mCrawl.ItemsDone = r;
        mCrawl.PhaseStartTime = mEnv.Now();
      }
      mCrawl.ItemsTotal = mCrawl.ItemsNextPhase;
      break;
    case kPhaseFileNames:
      mCrawl.StatusCode = QuorvalProtocol::StatusKind::kCrawling;
      if (s.FirstOfUpdate) {
        mCrawl.PhaseBase = mCrawl.ItemsDone = r;
        mCrawl.ItemsNextPhase = 0;
      }
      // The total isn't known while names are being collected, so it is 0; the contents phase
      // takes its total from ItemsNextPhase.
      mCrawl.ItemsTotal = 0;
      break;
    case kPhaseUpdate: {
      mCrawl.StatusCode = QuorvalProtocol::StatusKind::kUpdating;
      int64_t documents, deleted, unused;
      ReadEngineStatistics(documents, deleted, unused, unused, unused, unused, unused);
      if (s.FirstOfUpdate) {
        mCrawl.PhaseBase = mCrawl.ItemsDone = r;
        mCrawl.PhaseStartTime = mEnv.Now();
      }
      // Deleted documents are still included in the engine's count: 1200 documents with 200
      // deleted give a total of 1000.
      mCrawl.ItemsTotal = documents - deleted;
      break;
    }
    default:
      break;
  }
  // The engine opens its session before the crawler is told to start, so it is ready when results
  // arrive. TerminateCrawlerSession makes the matching CrawlSessionEnds call.
  if (mQuorval) mQuorval->CrawlSessionBegins();
  mLink.PutCrawlerCommand(std::move(command));
}
