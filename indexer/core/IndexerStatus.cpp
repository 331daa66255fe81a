// The "IndexStatus" tree that administration clients read: rebuilt by the indexer thread after
// each turn of the main loop and around long engine operations (sort, commit), cached under
// the status mutex so that a client never waits for the indexer thread. Building it also
// writes the periodic progress line of the indexer log.
#include <mxml.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Indexer.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "bedrock/LogOptions.h"

namespace QP = QuorvalProtocol;

namespace {

constexpr int64_t kProgressLineSeconds = 30;
constexpr int64_t kHangSeconds = 10;

const char* StatusWord(QP::StatusKind status) {
  switch (status) {
    case QP::StatusKind::kDisconnected: return "disconnected";
    case QP::StatusKind::kDiskFull: return "disk full";
    case QP::StatusKind::kIdle: return "idle";
    case QP::StatusKind::kCrawling: return "crawling";
    case QP::StatusKind::kIndexing: return "indexing";
    case QP::StatusKind::kUpdating: return "updating";
    case QP::StatusKind::kCommitting: return "committing";
    default: return "?";
  }
}

const char* TaskWord(int32_t task) {
  switch (task) {
    case QP::kTaskNone: return "none";
    case QP::kTaskSorting: return "sorting";
    case QP::kTaskCommitting: return "committing";
    default: return "?";
  }
}

bool Running(QP::StatusKind status) {
  return status == QP::StatusKind::kCrawling || status == QP::StatusKind::kIndexing ||
         status == QP::StatusKind::kUpdating;
}

int32_t KB(int64_t bytes) { return int32_t(bytes / 1024); }

}  // namespace

int64_t Indexer::RemainingSeconds() const {
  if (mItemsTotal <= mPhaseBase) return -1;
  const float f = float(double(mItemsDone - mPhaseBase) / double(mItemsTotal - mPhaseBase));
  if (f <= 0.0f) return -1;
  const int64_t elapsed = Now() - mPhaseStartTime;
  if (elapsed <= 9 && f < 0.01f) return -1;
  if (f >= 1.0f) return 0;
  const float perFraction = float(elapsed) / f;
  return int64_t((1.0 - double(f)) * double(perFraction) + 0.5);
}

mxml_node_t* Indexer::DoGetStatus(int32_t task) {
  mxml_node_t* tree = mxmlNewElement(MXML_NO_PARENT, QP::indexStatus);
  XMLHelper::AddInt(tree, QP::statusStatus, int32_t(mStatusCode));
  XMLHelper::AddInt(tree, QP::statusTask, task);
  int64_t remaining = -1;
  if (mStatusCode == QP::StatusKind::kIndexing || mStatusCode == QP::StatusKind::kUpdating) {
    XMLHelper::AddInt(tree, QP::statusItemsDone, int32_t(uint32_t(mItemsDone)));
    XMLHelper::AddInt(tree, QP::statusItemsTotal, int32_t(uint32_t(mItemsTotal)));
    remaining = RemainingSeconds();
    if (remaining >= 0) XMLHelper::AddInt(tree, QP::statusTimeRemaining, int32_t(remaining));
  } else if (mStatusCode == QP::StatusKind::kCrawling) {
    XMLHelper::AddInt(tree, QP::statusItemsDone, int32_t(uint32_t(mItemsDone)));
    XMLHelper::AddInt(tree, QP::statusItemsNextPhase, int32_t(uint32_t(mItemsNextPhase)));
  }
  std::string nextExtracted;
  if (Running(mStatusCode)) {
    XMLHelper::AddString(tree, QP::statusLastCrawled, mLastCrawledPath, true);
    if (!mExtractionQueue.empty()) {
      const DocData& front = mExtractionQueue.front().Data;
      nextExtracted = IndexerDocData::PathOf(mIndexMajorVersion, mIndexMinorVersion,
                                             front.Bytes, front.Size);
      XMLHelper::AddString(tree, QP::statusNextExtracted, nextExtracted, true);
    }
  }
  XMLHelper::AddBool(tree, QP::statusOrphanFilesNotPruned, mOrphanFilesNotPruned);
  XMLHelper::AddDateTime(tree, QP::statusFirstUpdateDate, mFirstUpdateStopDate, false);
  XMLHelper::AddDateTime(tree, QP::statusLastUpdateDate, mLastUpdateStopDate, false);

  QuorvalStatistics s;
  if (mQuorval) mQuorval->GetStatistics(s);
  XMLHelper::AddInt(tree, QP::statusDocumentCount, s.documents - s.deletedDocuments);
  XMLHelper::AddInt(tree, QP::statusIndexSizeKB, KB(s.indexSize));
  XMLHelper::AddInt(tree, QP::statusIndexCompactSizeKB, KB(s.temporarySize));
  XMLHelper::AddInt(tree, QP::statusIndexContentsSizeKB, KB(s.storedContentsSize));
  XMLHelper::AddInt(tree, QP::statusIndexRawFilesSizeKB, KB(s.storedRawFilesSize));
  XMLHelper::AddInt(tree, QP::statusArchiveStatus, s.archiveStatus);
  XMLHelper::AddInt(tree, QP::statusCompactStatus, s.compactStatus);
  XMLHelper::AddInt(tree, QP::statusLastArchiveDate, s.lastArchiveDate);
  XMLHelper::AddInt(tree, QP::statusCurrentArchiveSizeKB, KB(s.currentArchiveSize));
  XMLHelper::AddInt(tree, QP::statusMissingDiskSpaceForCompact, KB(s.missingDiskSpaceForCompact));
  XMLHelper::AddInt(tree, QP::statusSanityFlags, s.sanityFlags);

  mxml_node_t* privilege = XMLHelper::AddElement(tree, QP::statusPathsHavingPrivilegeError);
  for (const std::string& path : mPathsHavingPrivilegeError) {
    XMLHelper::AddString(privilege, QP::path, path, true);
  }
  XMLHelper::AddConditionalInt(tree, QP::statusArchiveUploadStatus, mArchiveUploaderStatus);
  XMLHelper::AddConditionalInt(tree, QP::statusArchiveUploaderErrorKind,
                               mArchiveUploaderErrorKind);
  XMLHelper::AddConditionalInt(tree, QP::statusArchiveUploaderLibcurlError,
                               mArchiveUploaderLibcurlError);
  XMLHelper::AddConditionalString(tree, QP::statusArchiveUploaderLibcurlErrorDescription,
                                  mArchiveUploaderLibcurlErrorDescription);
  XMLHelper::AddConditionalInt64(tree, QP::statusArchiveUploaderBytesDone, mArchiveBytesDone);
  XMLHelper::AddConditionalInt64(tree, QP::statusArchiveUploaderBytesTotal, mArchiveBytesTotal);

  WriteProgressLine(task, remaining, nextExtracted);
  return tree;
}

void Indexer::WriteProgressLine(int32_t task, int64_t remaining, const std::string& next) {
  if (!mLog || !mLog->HasOption(LogOptions::kProgressLines)) return;
  const int64_t now = Now();
  const bool changed = mStatusCode != mLastLoggedStatus || task != mLastLoggedTask;
  if (mNextProgressLogTime != 0 && now < mNextProgressLogTime) {
    if (!changed) return;
  } else if (mStatusCode == QP::StatusKind::kIdle && !changed) {
    return;
  }
  mLastLoggedStatus = mStatusCode;
  mLastLoggedTask = task;

  char detail[256] = "";
  const char* hang = "";
  const char* path = "";
  if (mStatusCode == QP::StatusKind::kIndexing || mStatusCode == QP::StatusKind::kUpdating) {
    if (next != mLastProgressPath) {
      mLastProgressPath = next;
      mLastProgressPathTime = now;
    }
    if (!next.empty() && mLastProgressPathTime < now - kHangSeconds) hang = "[HANG] ";
    path = mLastProgressPath.c_str();
    std::snprintf(detail, sizeof detail, ", %d of %d, remaining %ld s, ", int(mItemsDone),
                  int(mItemsTotal), long(remaining));
  } else if (mStatusCode == QP::StatusKind::kCrawling) {
    std::snprintf(detail, sizeof detail, ", count=%d", int(mItemsDone));
  }
  mLog->TimedLog("Progress: status=%s, task=%s%s%s%s\n", StatusWord(mStatusCode), TaskWord(task),
                 detail, hang, path);
  mNextProgressLogTime = now + kProgressLineSeconds;
}

namespace {

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr int64_t kBurstStatusMilliseconds = 250;

}  // namespace

void Indexer::PrepareGetStatus(int32_t task) {
  SetStatusNode(DoGetStatus(task));
  mPublishedStatusCode = int32_t(mStatusCode);
  mPublishedStatusAt = SteadyMilliseconds();
}

void Indexer::PrepareGetStatusIfDue() {
  if (int32_t(mStatusCode) == mPublishedStatusCode &&
      SteadyMilliseconds() - mPublishedStatusAt < kBurstStatusMilliseconds) {
    return;
  }
  PrepareGetStatus(0);
}
