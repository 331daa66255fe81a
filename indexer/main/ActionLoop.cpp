// The action pipe by priority, the handlers' dispatch and the exception log.
#include <algorithm>

#include <mxml.h>

#include "main/ActionLoop.h"

#include "main/Indexer.h"
#include "service/QuorvalCommandReceiver.h"
#include "service/QuorvalListener.h"
#include "bedrock/CDateTimeServices.h"
#include "common/QuorvalProtocol.h"
#include "bedrock/CLogFile.h"
#include "bedrock/StMutexLocker.h"

namespace {

constexpr int64_t kMaxWaitSeconds = 60;
// How long the loop watches for a client's next command after answering one.
constexpr long kQueryFollowSpinMicroseconds = 1000;
constexpr int32_t kMaxExceptionsPerSecond = 20;
// How long the loop waits for the next command of a burst of path updates (a caller that
// updates what it changed sends them in one message, which reaches the pipe command by
// command): the burst then starts one crawl session, not one for its first path and one for
// the rest.
constexpr long long kPathBurstFollowMicroseconds = 2000;
// A turn takes in what arrives while it runs for this long at most: a client that never
// pauses its commands does not keep the crawl queue from its look.
constexpr int64_t kMaxTurnGrowthMicroseconds = 100000;

std::string ElementName(mxml_node_t* tree) {
  const char* name = tree ? mxmlGetElement(tree) : nullptr;
  return name ? name : "";
}

}  // namespace

ActionLoop::ActionLoop(Indexer& indexer) : mIndexer(indexer) {
  for (int priority = 0; priority < IndexerAction::kPriorityCount; ++priority) {
    mPriorityQueues.push_back(new std::deque<IndexerAction::Action>());
  }
}

ActionLoop::~ActionLoop() {
  for (auto* queue : mPriorityQueues) delete queue;
}

void ActionLoop::LogUnknownException(const char* place) {
  CLogFile* log = mIndexer.mLog;
  if (log) log->TimedLog("### UNKNOWN EXCEPTION CAUGHT %s ###\n", place ? place : "");
}

void ActionLoop::LogExceptionPipe() {
  const int64_t now = mIndexer.mEnv.Now();
  bool limitHit = false;
  std::exception* exception = nullptr;
  while (mIndexer.mExceptionPipe.TimedGet(&exception, 0)) {
    if (now == mLastExceptionSecond) {
      if (mExceptionsInSecond++ >= kMaxExceptionsPerSecond) {
        delete exception;
        limitHit = true;
        break;
      }
    } else {
      mLastExceptionSecond = now;
      mExceptionsInSecond = 1;
    }
    if (auto* hierarchical = dynamic_cast<HierarchicalException*>(exception)) {
      mIndexer.LogException(*hierarchical, "LogExceptionPipe");
    } else {
      LogUnknownException("LogExceptionPipe");
    }
    delete exception;
  }
  if (limitHit) {
    if (mIndexer.mLog) mIndexer.mLog->TimedLog("### Too many exceptions, aborting process ###\n");
    mIndexer.mQuit = true;
  }
}

void ActionLoop::HandleNextActionByPriority(int64_t& duration, std::string& label) {
  duration = 0;
  label.clear();
  LogExceptionPipe();

  IndexerAction::Action incoming;
  while (mIndexer.mActionPipe.TimedGet(&incoming, 0)) QueueAction(std::move(incoming));

  auto allEmpty = [this] {
    for (auto* queue : mPriorityQueues) {
      if (!queue->empty()) return false;
    }
    return true;
  };
  if (allEmpty()) {
    // A client that got its answer often sends its next command within a round trip (the
    // next page, the documents shown, a search as one types): the loop watches for it
    // rather than sleeping and waking cold. A client that pauses costs a watch now and then
    // (CSemaphore's back-off after misses); other actions never make the loop watch.
    mIndexer.mActionPipe.SetSpinMicroseconds(mLastActionWasQuery ? kQueryFollowSpinMicroseconds
                                                                 : 0);
    // Crawl queue (pipeline/IndexerSessions.cpp): a crawler start or a free-space check that
    // waits for its retry needs a turn of the loop even when no action comes.
    int64_t wakeTime = mIndexer.mNextUpdateTime;
    const int64_t queueWake = mIndexer.mQueue.CrawlQueueWakeTime();
    if (queueWake != 0 && (wakeTime == 0 || queueWake < wakeTime)) wakeTime = queueWake;
    if (wakeTime == 0) {
      mIndexer.mActionPipe.Get(&incoming);
      QueueAction(std::move(incoming));
    } else {
      const int64_t now = mIndexer.mEnv.Now();
      const int64_t limit = std::min(wakeTime, now + kMaxWaitSeconds);
      if (limit <= now) return;  // the scheduled update is due
      if (!mIndexer.mActionPipe.TimedGet(&incoming, (limit - now) * 1000000)) return;
      QueueAction(std::move(incoming));
    }
  }

  const int64_t turnStart = mIndexer.mEnv.MonotonicMicroseconds();
  for (;;) {
    const size_t priority = NextPriority();
    if (priority >= mPriorityQueues.size()) return;
    std::deque<IndexerAction::Action>* queue = mPriorityQueues[priority];
    // The share's view of this action: whether indexing work waited while it ran.
    const bool indexingWaited = !mPriorityQueues[kIndexingPriority]->empty();
    const int64_t start = mIndexer.mEnv.Now();
    const int64_t startMicros = mIndexer.mEnv.MonotonicMicroseconds();
    auto account = [&] {
      const int64_t micros = mIndexer.mEnv.MonotonicMicroseconds() - startMicros;
      if (priority == kQueryPriority) mShare.QuerySpent(micros, indexingWaited);
      if (priority == kIndexingPriority) mShare.IndexingSpent(micros);
      duration = mIndexer.mEnv.Now() - start;
    };
    bool goOn = false;
    mLastActionWasQuery = queue->front().kind == IndexerAction::Kind::kActionQuery;
    const bool pathUpdate = queue->front().kind == IndexerAction::Kind::kActionAdminCommand &&
                            ElementName(queue->front().tree.get()) == QuorvalProtocol::updatePath;
    try {
      HandleAction(queue->front(), label, goOn);
    } catch (const HierarchicalException& e) {
      queue->pop_front();
      account();
      mIndexer.LogException(e, "HandleNextActionByPriority");
      return;
    } catch (const std::exception&) {
      queue->pop_front();
      account();
      mIndexer.LogException(HierarchicalException::FromCurrentException(),
                            "HandleNextActionByPriority");
      return;
    } catch (...) {
      queue->pop_front();
      account();
      LogUnknownException("HandleNextActionByPriority");
      return;
    }
    account();
    queue->pop_front();
    if (!goOn) return;
    // What came while the action ran is handled in this turn too, before the crawl queue's
    // next look: the rest of a message's commands above all.
    if (mIndexer.mEnv.MonotonicMicroseconds() - turnStart < kMaxTurnGrowthMicroseconds) {
      while (mIndexer.mActionPipe.TimedGet(&incoming, 0)) QueueAction(std::move(incoming));
      if (pathUpdate && allEmpty() &&
          mIndexer.mActionPipe.TimedGet(&incoming, kPathBurstFollowMicroseconds))
        QueueAction(std::move(incoming));
    }
    if (mIndexer.mStatus.StatusDue()) mIndexer.PrepareGetStatus(0);
  }
}

void ActionLoop::QueueAction(IndexerAction::Action&& action) {
  if (action.priority >= 0 && action.priority < IndexerAction::kPriorityCount) {
    mPriorityQueues[size_t(action.priority)]->push_back(std::move(action));
    return;
  }
  // An action of an unknown priority is dropped unhandled; what it carries goes with it.
  IndexerAction::Action dropped(std::move(action));
}

void ActionLoop::AnswerWaitingSearches() {
  const int64_t start = mIndexer.mEnv.MonotonicMicroseconds();
  IndexerAction::Action incoming;
  for (;;) {
    while (mIndexer.mActionPipe.TimedGet(&incoming, 0)) QueueAction(std::move(incoming));
    AnswerQueuedSearches();
    // Anything else waiting, or a search the share holds back: the commit goes first. The
    // indexing queue holds the action whose handler called this.
    if (!mPriorityQueues[0]->empty() || !mPriorityQueues[kQueryPriority]->empty() ||
        mPriorityQueues[kIndexingPriority]->size() > 1)
      return;
    const int64_t now = mIndexer.mEnv.MonotonicMicroseconds();
    if (mLastQueryMicros == 0) return;
    const int64_t wait = std::min(kSearchFollowMicroseconds - (now - mLastQueryMicros),
                                  kMaxCommitYieldMicroseconds - (now - start));
    if (wait <= 0 || !mIndexer.mActionPipe.TimedGet(&incoming, wait)) return;
    QueueAction(std::move(incoming));
  }
}

void ActionLoop::AnswerQueuedSearches() {
  std::deque<IndexerAction::Action>& queries = *mPriorityQueues[kQueryPriority];
  while (mPriorityQueues[0]->empty() && !queries.empty() &&
         queries.front().kind == IndexerAction::Kind::kActionQuery) {
    const int64_t startMicros = mIndexer.mEnv.MonotonicMicroseconds();
    std::string label;
    bool goOn = false;
    try {
      HandleAction(queries.front(), label, goOn);
    } catch (const HierarchicalException& e) {
      mIndexer.LogException(e, "AnswerWaitingSearches");
    } catch (const std::exception&) {
      mIndexer.LogException(HierarchicalException::FromCurrentException(),
                            "AnswerWaitingSearches");
    } catch (...) {
      LogUnknownException("AnswerWaitingSearches");
    }
    queries.pop_front();
    mShare.QuerySpent(mIndexer.mEnv.MonotonicMicroseconds() - startMicros, true);
  }
}

size_t ActionLoop::NextPriority() const {
  if (!mPriorityQueues[0]->empty()) return 0;
  const bool queries = !mPriorityQueues[kQueryPriority]->empty();
  const bool indexing = !mPriorityQueues[kIndexingPriority]->empty();
  if (!queries && !indexing) return mPriorityQueues.size();
  return mShare.QueryGoesNext(queries, indexing) ? kQueryPriority : kIndexingPriority;
}

void ActionLoop::HandleAction(IndexerAction::Action& action, std::string& label, bool& goOn) {
  goOn = false;
  // The action owns its tree and exception: they go when the caller drops the handled action.
  if (mActionObserverForTest) mActionObserverForTest(action);
  // A client's command waits in the queue while its client may leave: its receiver is then
  // deleted (or its memory already belongs to a newer receiver). Such a command runs without
  // a client (a query does nothing, an admin command still does its work: the "Quit" of a
  // leaving administrator above all), and nothing touches the receiver or answers another.
  if ((action.kind == IndexerAction::Kind::kActionAdminCommand ||
       action.kind == IndexerAction::Kind::kActionQuery) &&
      action.sender && action.senderSerial != 0 &&
      !mIndexer.mService.Clients().ClientStillConnected(
          static_cast<QuorvalCommandReceiver*>(action.sender),
          action.senderSerial)) {
    action.sender = nullptr;
  }
  switch (action.kind) {
    case IndexerAction::Kind::kActionAdminCommand:
      label = "kActionAdminCommand " + ElementName(action.tree.get());
      mIndexer.HandleAdmin(action, label, goOn);
      break;
    case IndexerAction::Kind::kActionQuery:
      label = "kActionQuery " + ElementName(action.tree.get());
      mIndexer.HandleQuery(action, label, goOn);
      mLastQueryMicros = mIndexer.mEnv.MonotonicMicroseconds();
      break;
    case IndexerAction::Kind::kActionCrawlerResult:
      label = "kActionCrawlerResult " + ElementName(action.tree.get());
      mIndexer.HandleCrawlerResult(action, label);
      break;
    case IndexerAction::Kind::kActionCrawlerExited:
      goOn = true;
      label = "kActionCrawlerExited";
      mIndexer.HandleCrawlerExited();  // crawler link: pipeline/IndexerCrawlerExit.cpp
      break;
    case IndexerAction::Kind::kExceptionCaught:
      goOn = true;
      label = "kExceptionCaught";
      if (auto* hierarchical = dynamic_cast<HierarchicalException*>(action.exception.get())) {
        mIndexer.LogException(*hierarchical, "IndexerAction::Kind::kExceptionCaught");
      } else {
        LogUnknownException("IndexerAction::Kind::kExceptionCaught");
      }
      break;
    case IndexerAction::Kind::kStarterSettingsFileChanged:
      mIndexer.mService.HandleStarterSettingsChanged(label);  // query service
      break;
    case IndexerAction::Kind::kArchiveUploaderMessage:
      HandleArchiveUploaderMessage(action, label);
      break;
    case IndexerAction::Kind::kClientLeft:
      // The last client of an indexer started to update at launch may have been all that
      // kept it running.
      goOn = true;
      label = "kClientLeft";
      mIndexer.QuitAfterUpdateOnLaunch();
      break;
    default:
      break;
  }
}

void ActionLoop::HandleArchiveUploaderMessage(IndexerAction::Action& action, std::string& label) {
  label = "kArchiveUploaderMessage";
  mIndexer.mSettingsStore.ArchiveUpload().Apply(action, mIndexer.mLog);
}
