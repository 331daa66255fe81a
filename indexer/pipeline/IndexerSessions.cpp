// Starting crawl sessions: the front of the crawl queue goes to the crawler with
// "StartCrawling" when the indexer is idle; the statistics of an indexing phase are written
// when its last session has ended; the free-space guard that every start asks first.
#include <sys/statvfs.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <mxml.h>

#include "GroupDigits.h"
#include "Indexer.h"
#include "PruneSets.h"
#include "SimpleSysCtl.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "bedrock/LogOptions.h"
#include "common/CrawlerProtocol.h"
#if __has_include("CrawlerCommandSender.h")
#include "CrawlerCommandSender.h"
#define QV_HAS_CRAWLER_LINK 1
#endif

namespace {

constexpr int64_t kPeriodicCommitSeconds = 600;
constexpr int64_t kDiskCheckSeconds = 10;
// A crawler that could not be started is not tried again on every turn of the loop.
constexpr int64_t kCrawlerStartRetrySeconds = 10;

const char* PhaseWord(int32_t phase) {
  switch (phase) {
    case Indexer::kPhaseUpdate: return "updating";
    case Indexer::kPhaseFileNames: return "filenames";
    case Indexer::kPhaseContents: return "contents";
    default: return "";
  }
}

const char* LocationPhaseWord(int32_t phase) {
  switch (phase) {
    case Indexer::kPhaseUpdate: return "updates";
    case Indexer::kPhaseFileNames: return "filenames";
    case Indexer::kPhaseContents: return "file contents";
    default: return "?";
  }
}

std::string Grouped(long long number) {
  char buffer[32];
  return groupDigits(number, buffer);
}

#ifdef QUORVAL_TEST_SEAMS
// Test builds only: a file named by this variable holds the free bytes the volume reports, so
// that a test drives the guard of a real indexer without filling a disk. Read on every check;
// a missing or unreadable file leaves the real answer.
bool FreeSpaceFromTestFile(uint64_t& freeBytes) {
  const char* path = std::getenv("QUORVAL_TEST_FREE_SPACE_FILE");
  if (!path || !*path) return false;
  FILE* file = std::fopen(path, "re");
  if (!file) return false;
  unsigned long long value = 0;
  const bool read = std::fscanf(file, "%llu", &value) == 1;
  std::fclose(file);
  if (read) freeBytes = value;
  return read;
}
#endif

std::string Utf8(const std::u16string& text) {
  std::string out;
  CUTFConverter::ConvertUTF16toUTF8(text, out);
  return out;
}

}  // namespace

void Indexer::ReadEngineStatistics(int64_t& documents, int64_t& deleted, int64_t& words,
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

void Indexer::PutCrawlerCommand(mxml_node_t* element) {
  if (mCrawlerCommandSinkForTest) {
    mCrawlerCommandSinkForTest(element);
    return;
  }
#ifdef QV_HAS_CRAWLER_LINK
  CrawlerCommandSender::Command command;
  command.code = CrawlerCommandSender::kSend;
  command.element = element;
  mCrawlerCommandPipe.Put(command);
#else
  mxmlDelete(element);  // no crawler link yet: nobody could read it
#endif
}

bool Indexer::CrawlerLinkExists() {
#ifdef QV_HAS_CRAWLER_LINK
  StMutexLocker lock(mCrawlerSenderMutex);
  return mCrawlerSender != nullptr;
#else
  return false;
#endif
}

bool Indexer::StartCrawlerForSession() {
  if (mCrawlerStarterForTest) return mCrawlerStarterForTest();
#ifdef QV_HAS_CRAWLER_LINK
  return StartCrawlerAndCrawlerThreads();
#else
  return false;
#endif
}

bool Indexer::CheckAvailbleDiskSpace(bool forceCheck, bool assumeFull) {
  const int64_t now = Now();
  if (!forceCheck && !assumeFull && now < mNextDiskCheckTime) return !mDiskFull;

  uint64_t freeBytes = 0;
  bool known = false;
  if (mFreeSpaceForTest) {
    freeBytes = mFreeSpaceForTest();
    known = true;
  }
#ifdef QUORVAL_TEST_SEAMS
  if (!known) known = FreeSpaceFromTestFile(freeBytes);
#endif
  if (!known) {
    std::string indexFolder = mIndexPath, package;
    if (mQuorval) mQuorval->GetIndexFiles(indexFolder, package);
    struct statvfs volume {};
    if (statvfs(indexFolder.c_str(), &volume) == 0 ||
        statvfs(mIndexPath.c_str(), &volume) == 0) {
      freeBytes = uint64_t(volume.f_bavail) * uint64_t(volume.f_frsize);
    } else {
      freeBytes = UINT64_MAX;  // an unknown volume does not stop indexing
    }
  }
  int64_t unused = 0, indexSize = 0;
  ReadEngineStatistics(unused, unused, unused, indexSize, unused, unused, unused);
  uint64_t needed = DiskSpaceNeeded(uint64_t(std::max<int64_t>(indexSize, 0)), mSameVolume);
  // After a commit that did not fit, room for it too (its size is not known: as much as the
  // index, at least 8 MB), so that the session is not run again only to fail again.
  if (mLastCommitFailed) needed += std::max<uint64_t>(uint64_t(std::max<int64_t>(indexSize, 0)), 8u << 20);
  const bool wasFull = mDiskFull;
  mDiskFull = assumeFull || freeBytes < needed;
  if (!wasFull && mDiskFull) {
    if (mStatusCode >= QuorvalProtocol::StatusKind::kCrawling && mStatusCode <= QuorvalProtocol::StatusKind::kUpdating) mAbortRequested = true;
    mStatusCode = QuorvalProtocol::StatusKind::kDiskFull;
    PutCrawlerCommand(mxmlNewElement(MXML_NO_PARENT, CrawlerProtocol::abortCrawling));
    if (mLog) {
      mLog->TimedLog("### Disk full: %llu bytes free, %llu needed for the index; crawling "
                     "stops until space is freed ###\n",
                     (unsigned long long)freeBytes, (unsigned long long)needed);
    }
  } else if (!mDiskFull && mStatusCode == QuorvalProtocol::StatusKind::kDiskFull) {
    mStatusCode = QuorvalProtocol::StatusKind::kIdle;
    if (mLog) {
      mLog->TimedLog("Free disk space is enough again (%llu bytes free, %llu needed)\n",
                     (unsigned long long)freeBytes, (unsigned long long)needed);
    }
  }
  mNextDiskCheckTime = now + kDiskCheckSeconds;
  return !mDiskFull;
}

void Indexer::WritePhaseStatistics(int64_t elapsed) {
  int64_t documents, deleted, words, indexSize, temporarySize, contents, rawFiles;
  ReadEngineStatistics(documents, deleted, words, indexSize, temporarySize, contents, rawFiles);
  const char* word = PhaseWord(mCurrentPhase);
  const char* kind = mPhaseBeganOnEmptyIndex ? "empty" : "existing";
  const int h = int(elapsed / 3600), m = int((elapsed / 60) % 60), s = int(elapsed % 60);
  const int running = int(ExtractorThreadCount());
  for (CLogFile* log : {mLog, mBenchLog}) {
    if (!log) continue;
    log->TimedLog("Completed indexing phase (%s in %s index) done in %02d:%02d:%02d (%d "
                  "seconds), using %d extractor processes (%d allowed)\n",
                  word, kind, h, m, s, int(elapsed), running, int(MaxExtractors()));
  }
  if (!mBenchLog) return;
  mBenchLog->Log("Number of documents in the index: %s\n", Grouped(documents).c_str());
  mBenchLog->Log("Number of obsolete documents in the index: %s\n", Grouped(deleted).c_str());
  mBenchLog->Log("Number of active documents in the index: %s\n",
                 Grouped(documents - deleted).c_str());
  mBenchLog->Log("Number of distinct words: %s\n", Grouped(words).c_str());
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
  if (mPhaseBeganOnEmptyIndex) {
    const double seconds = elapsed > 0 ? double(elapsed) : 1.0;
    mBenchLog->Log("Average indexing speed: %0.3f MB/s\n",
                   double(contents) / 1000.0 / 1000.0 / seconds);
    mPhaseBeganOnEmptyIndex = false;
  }
  uint64_t swap[4] = {0, 0, 0, 0};
  if (SimpleSysCtl("vm.swapusage", swap, 32)) {
    mBenchLog->Log("Swap: %lld MiB allocated\n", (long long)(swap[0] >> 20));
    mBenchLog->Log("Swap: %lld MiB used\n", (long long)(swap[2] >> 20));
  }
}

int64_t Indexer::CrawlQueueWakeTime() {
  const int64_t now = Now();
  // While the disk is full the loop wakes for every check, whatever the queue holds.
  if (mStatusCode == QuorvalProtocol::StatusKind::kDiskFull) return mNextDiskCheckTime > now ? mNextDiskCheckTime : now;
  if (mCrawlerQueue.empty()) return 0;
  if (mStatusCode == QuorvalProtocol::StatusKind::kIdle && mNextCrawlerStartTry > now && !CrawlerLinkExists()) {
    return mNextCrawlerStartTry;
  }
  return 0;
}

void Indexer::CheckCrawlerQueue(bool restartClock) {
  const bool phaseLines = mLog && mLog->HasOption(LogOptions::kPhaseLines);
  if (mPhaseLogStartTime != 0) {
    const bool goesOn = !mCrawlerQueue.empty() && mCrawlerQueue.front().Kind == 1 &&
                        mCrawlerQueue.front().Phase == mCurrentPhase;
    if (!goesOn) {
      if (phaseLines) WritePhaseStatistics(Now() - mPhaseLogStartTime);
      mPhaseLogStartTime = 0;
    }
  }

  // While the disk is full the cached check (every 10 s) runs on each turn, whatever the
  // queue holds: freeing space brings the status back to idle, and a waiting session starts.
  if (mStatusCode == QuorvalProtocol::StatusKind::kDiskFull) CheckAvailbleDiskSpace(false, false);
  ArchiveIfUpdateDone();
  if (mStatusCode != QuorvalProtocol::StatusKind::kIdle || mCrawlerQueue.empty()) return;

  if (mCrawlerQueue.front().Kind == 0) {
    mCollectSeenDocuments = true;
    mPruningUnsafe = false;
    mSeenDocuments.clear();
    mCrawlerQueue.pop_front();
    if (mCrawlerQueue.empty()) return;
  }
  if (mCrawlerQueue.front().Kind != 1) return;
  if (!CheckAvailbleDiskSpace(true, false)) return;

  if (!CrawlerLinkExists()) {
    if (Now() < mNextCrawlerStartTry) return;
    bool started = false;
    try {
      started = StartCrawlerForSession();
    } catch (...) {
      LogException(HierarchicalException::FromCurrentException(), "CheckCrawlerQueue");
    }
    if (!started) {
      // Sending "StartCrawling" to no crawler would leave a session that never ends.
      mNextCrawlerStartTry = Now() + kCrawlerStartRetrySeconds;
      if (mLog) {
        mLog->TimedLog("### Could not start the crawler; the session stays queued and the "
                       "start is tried again in %d seconds ###\n",
                       int(kCrawlerStartRetrySeconds));
      }
      return;
    }
  }

  CrawlerQueueElem& s = mCrawlerQueue.front();
  mItemsSeen = 0;
  mSessionWriteFailed = false;
  mExtractableItemsSeen = 0;
  mxml_node_t* start = mxmlNewElement(MXML_NO_PARENT, CrawlerProtocol::startCrawling);
  XMLHelper::AddString(start, CrawlerProtocol::startCrawlingPath, s.Location.Path, true);
  XMLHelper::AddInt(start, CrawlerProtocol::startCrawlingPathFlags, s.PathFlags);
  XMLHelper::AddInt(start, CrawlerProtocol::startCrawlingFileTypeMask, int32_t(s.Location.FileTypes));
  XMLHelper::AddBool(start, CrawlerProtocol::startCrawlingOnlyExtractable,
                     s.Phase == kPhaseContents || s.Location.OnlyIndexFilenameWhenIndexingContent);
  WriteStringArrayToNode(start, nullptr, CrawlerProtocol::startCrawlingIgnoreFolder, s.Location.IgnoredFolders);
  WriteStringArrayToNode(start, nullptr, CrawlerProtocol::startCrawlingOnlyIndexInsideFolderPattern,
                         s.Location.OnlyIndexInsideFolderPatterns);
  WriteStringArrayToNode(start, nullptr, CrawlerProtocol::startCrawlingOnlyIndexFilePattern,
                         s.Location.OnlyIndexFilePatterns);
  XMLHelper::AddInt(start, CrawlerProtocol::startCrawlingIndexInvisibleFlags, s.Location.IndexInvisibleFlags);
  XMLHelper::AddInt(start, CrawlerProtocol::startCrawlingPauseAfterNbItems, 12 * MaxExtractors());
  int32_t r = 0;
  if (!s.ResumePath.empty()) {
    XMLHelper::AddString(start, CrawlerProtocol::startCrawlingResumeAt, s.ResumePath, true);
    s.ResumePath.clear();
    r = s.ResumeProgress;
    s.ResumeProgress = 0;
    WriteConfigFile(true);
  }

  if (restartClock) mSessionStartTime = Now();
  if (mPhaseLogStartTime == 0) {
    mPhaseLogStartTime = mSessionStartTime != 0 ? mSessionStartTime : Now();
    mCurrentPhase = s.Phase;
    if (phaseLines) {
      if (s.Phase == kPhaseUpdate) {
        mPhaseBeganOnEmptyIndex = false;
      } else if (s.Phase == kPhaseFileNames) {
        int64_t documents, unused;
        ReadEngineStatistics(documents, unused, unused, unused, unused, unused, unused);
        mPhaseBeganOnEmptyIndex = documents == 0;
      }
      const char* kind = mPhaseBeganOnEmptyIndex ? "empty" : "existing";
      mLog->TimedLog("Starting indexing phase (%s in %s index)\n", PhaseWord(s.Phase), kind);
      if (mBenchLog) {
        mBenchLog->Log("------------------------------------\n");
        mBenchLog->TimedLog("Starting indexing phase (%s in %s index)\n", PhaseWord(s.Phase),
                            kind);
      }
    }
  }
  if (phaseLines) {
    mLog->TimedLog("Starting indexing %s for location %s: %s (fileTypes=0x%08x, "
                   "lastFileTypes=0x%08x)\n",
                   LocationPhaseWord(s.Phase), s.Location.QVDefID.c_str(),
                   Utf8(s.Location.Path).c_str(), unsigned(s.Location.FileTypes),
                   unsigned(s.Location.LastIndexedFileTypes));
  }
  mNextPeriodicCommitTime = mSessionStartTime + kPeriodicCommitSeconds;
  mLastCrawledPath.clear();

  switch (s.Phase) {
    case kPhaseContents:
      mStatusCode = QuorvalProtocol::StatusKind::kIndexing;
      if (s.FirstOfUpdate) {
        mPhaseBase = mItemsDone = r;
        mPhaseStartTime = Now();
      }
      mItemsTotal = mItemsNextPhase;
      break;
    case kPhaseFileNames:
      mStatusCode = QuorvalProtocol::StatusKind::kCrawling;
      if (s.FirstOfUpdate) {
        mPhaseBase = mItemsDone = r;
        mItemsNextPhase = 0;
      }
      mItemsTotal = 0;
      break;
    case kPhaseUpdate: {
      mStatusCode = QuorvalProtocol::StatusKind::kUpdating;
      int64_t documents, deleted, unused;
      ReadEngineStatistics(documents, deleted, unused, unused, unused, unused, unused);
      if (s.FirstOfUpdate) {
        mPhaseBase = mItemsDone = r;
        mPhaseStartTime = Now();
      }
      mItemsTotal = documents - deleted;
      break;
    }
    default:
      break;
  }
  if (mQuorval) mQuorval->CrawlSessionBegins();
  PutCrawlerCommand(start);
}
