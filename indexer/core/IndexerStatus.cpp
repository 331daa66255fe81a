// The "IndexStatus" tree that administration clients read: published by the indexer thread
// after each turn of the main loop and around long engine operations (sort, commit) as what
// it shows (StatusShown), built by the first reader after something it shows changed, cached
// under the status mutex so that a client never waits for the indexer thread. Publishing also
// writes the periodic progress line of the indexer log.
#include <mxml.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "core/CrawlState.h"
#include "core/IndexerSettingsStore.h"
#include "core/IndexerStatus.h"
#include "core/StatusShown.h"
#include "bedrock/CLogFile.h"
#include "bedrock/StMutexLocker.h"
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

}  // namespace

bool IndexerStatus::Running(QP::StatusKind status) {
  return status == QP::StatusKind::kCrawling || status == QP::StatusKind::kIndexing ||
         status == QP::StatusKind::kUpdating;
}

// Extrapolates from the share of the phase that is done. With PhaseBase 100, ItemsTotal 500,
// ItemsDone 200 and 30 s elapsed, f is 0.25, the whole phase is put at 120 s and the result is 90.
int64_t IndexerStatus::RemainingSeconds(int64_t now) const {
  const CrawlState& p = mCrawl;
  // Also keeps the division below from a zero or negative divisor.
  if (p.ItemsTotal <= p.PhaseBase) return -1;
  const float f =
      float(double(p.ItemsDone - p.PhaseBase) / double(p.ItemsTotal - p.PhaseBase));
  if (f <= 0.0f) return -1;
  const int64_t elapsed = now - p.PhaseStartTime;
  // In the first seconds, under one percent done is too little to extrapolate from.
  if (elapsed <= 9 && f < 0.01f) return -1;
  if (f >= 1.0f) return 0;
  const float perFraction = float(elapsed) / f;
  return int64_t((1.0 - double(f)) * double(perFraction) + 0.5);
}

StatusShown IndexerStatus::GatherShown(int32_t task, const Facts& facts) const {
  const QP::StatusKind status = mCrawl.StatusCode;
  const bool timed = status == QP::StatusKind::kIndexing || status == QP::StatusKind::kUpdating;
  return StatusShown::Gather(task, mCrawl, mStore, facts.Engine,
                             timed ? RemainingSeconds(facts.Now) : -1, facts.NextExtracted);
}

// Leaves the cached tree and the times read by StatusDue alone, but shares the progress line's
// state with PrepareGetStatus.
XMLTree IndexerStatus::DoGetStatus(int32_t task, const Facts& facts) {
  const StatusShown shown = GatherShown(task, facts);
  WriteProgressLine(task, shown.Remaining, shown.NextExtracted, facts);
  return shown.Tree();
}

void IndexerStatus::WriteProgressLine(int32_t task, int64_t remaining, const std::string& next,
                                      const Facts& facts) {
  CLogFile* const log = facts.Log;
  if (!log || !log->HasOption(LogOptions::kProgressLines)) return;
  const QP::StatusKind status = mCrawl.StatusCode;
  const int64_t now = facts.Now;
  const bool changed = status != mLastLoggedStatus || task != mLastLoggedTask;
  // Before the next line is due, only a new status or task is logged; once it is due, an unchanged
  // idle state stays silent. After a line at 1000 s, an unchanged call at 1010 s returns, while a
  // new task at 1010 s is logged and moves the next due time to 1040 s.
  if (mNextProgressLogTime != 0 && now < mNextProgressLogTime) {
    if (!changed) return;
  } else if (status == QP::StatusKind::kIdle && !changed) {
    return;
  }
  mLastLoggedStatus = status;
  mLastLoggedTask = task;

  char detail[256] = "";
  const char* hang = "";
  const char* path = "";
  if (status == QP::StatusKind::kIndexing || status == QP::StatusKind::kUpdating) {
    // The time is taken when a line first shows this path, not when the path reached the head of
    // the queue, since calls that log nothing return earlier.
    if (next != mLastProgressPath) {
      mLastProgressPath = next;
      mLastProgressPathTime = now;
    }
    // A path first shown at 1000 s and still next in the line at 1030 s is marked, because 1000 is
    // below 1020.
    if (!next.empty() && mLastProgressPathTime < now - kHangSeconds) hang = "[HANG] ";
    // Passed to the log separately, so that the size of detail cannot cut a long path.
    path = mLastProgressPath.c_str();
    std::snprintf(detail, sizeof detail, ", %d of %d, remaining %ld s, ",
                  int(mCrawl.ItemsDone), int(mCrawl.ItemsTotal), long(remaining));
  } else if (status == QP::StatusKind::kCrawling) {
    std::snprintf(detail, sizeof detail, ", count=%d", int(mCrawl.ItemsDone));
  }
  log->TimedLog("Progress: status=%s, task=%s%s%s%s\n", StatusWord(status), TaskWord(task),
                detail, hang, path);
  mNextProgressLogTime = now + kProgressLineSeconds;
}

namespace {

// Steady time, so that setting the system clock cannot stretch or shorten the interval in
// StatusDue.
int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr int64_t kBurstStatusMilliseconds = 250;

}  // namespace

void IndexerStatus::PrepareGetStatus(int32_t task, const Facts& facts) {
  StatusShown shown = GatherShown(task, facts);
  WriteProgressLine(task, shown.Remaining, shown.NextExtracted, facts);
  // The comparison needs no lock because mShown is used by the indexer thread alone; readers get
  // their own copy in mUnbuiltShown. A cleared mShownPublished forces publishing even when the
  // values are equal.
  if (!mShownPublished || shown != mShown) {
    {
      // The tree is built by the reader that asks for it: during a walk what is shown changes
      // with every item, and a tree built per item cost a fifth of the indexer thread.
      StMutexLocker lock(mStatusMutex);
      // Copied, not moved, because shown is still needed for mShown below.
      mUnbuiltShown = shown;
      mTreeStale = true;
    }
    mShown = std::move(shown);
    mShownPublished = true;
  }
  // Noted even when nothing shown has changed, so StatusDue counts from the last call, not from
  // the last change.
  mPublishedStatusCode = int32_t(mCrawl.StatusCode);
  mPublishedStatusAt = SteadyMilliseconds();
}

bool IndexerStatus::StatusDue() const {
  return int32_t(mCrawl.StatusCode) != mPublishedStatusCode ||
         SteadyMilliseconds() - mPublishedStatusAt >= kBurstStatusMilliseconds;
}

XMLTree IndexerStatus::CopyStatusNode() {
  StMutexLocker lock(mStatusMutex);
  // The first reader after a change pays for the build, under the lock so that mUnbuiltShown
  // cannot be replaced meanwhile; later readers just copy the result.
  if (mTreeStale) {
    mStatusTree = mUnbuiltShown.Tree();
    mTreeStale = false;
  }
  if (!mStatusTree) return XMLTree(mxmlNewElement(MXML_NO_PARENT, QP::indexStatus));
  // A deep copy, since the cached tree may be replaced as soon as the lock is released.
  return XMLTree(XMLHelper::DuplicateTree(mStatusTree.get(), nullptr));
}

void IndexerStatus::SetStatusNode(XMLTree tree) {
  InstallStatusNode(std::move(tree));
  // Cleared after the install: in the reverse order, a publishing in between could set it again,
  // and the tree from outside would then stay cached until something shown changes.
  mShownPublished = false;
}

void IndexerStatus::InstallStatusNode(XMLTree tree) {
  StMutexLocker lock(mStatusMutex);
  // The old tree leaves in the parameter, which outlives the lock, so it is freed without holding
  // up readers.
  std::swap(mStatusTree, tree);
  // Drops a published state not built yet; otherwise the next reader would build it over the tree
  // just installed.
  mTreeStale = false;
}
