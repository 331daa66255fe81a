// ActionLoop: the indexer's action loop. Drains the action pipe into one queue per priority,
// hands each action to its handler and logs what other threads put into the exception pipe.
//
// Owned by the Indexer and used on the indexer thread only; it reaches the handlers, the
// pipes and the quit flag through the Indexer it belongs to.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/IndexerAction.h"
#include "main/QueryTimeShare.h"

class Indexer;

class ActionLoop {
public:
  explicit ActionLoop(Indexer& indexer);
  ~ActionLoop();
  ActionLoop(const ActionLoop&) = delete;
  ActionLoop& operator=(const ActionLoop&) = delete;

  // Drains the action pipe into the priority queues, waits for one action when all are
  // empty (up to the next scheduled update, at most 60 s), then handles actions by priority.
  // Never throws: a handler's exception is logged and the loop goes on.
  void HandleNextActionByPriority(int64_t& duration, std::string& label);
  // Runs the handler of one action, then frees its tree and exception (also when the
  // handler throws; the exception then passes on).
  void HandleAction(IndexerAction::Action& action, std::string& label, bool& goOn);
  // Logs the exceptions other threads put; more than 20 in one second set the quit flag.
  void LogExceptionPipe();
  void LogUnknownException(const char* place);
  // For a handler about to hold the thread for long (the commit at a session's end): answers
  // the searches waiting at the front of the query queue and, while a client is searching
  // (a search answered under kSearchFollowMicroseconds ago), waits that long for the next,
  // up to kMaxCommitYieldMicroseconds in all. Searches see the session's documents on the
  // writers' view, so a client polling for them or a person typing is answered without
  // waiting for the sync; the commit follows once the searches pause. Their time is charged
  // to the share, which gives it back to the indexing afterwards. Stops at anything else and
  // while an administrator's command waits, so each client's replies keep their order.
  // Never throws.
  void AnswerWaitingSearches();
  static constexpr int64_t kSearchFollowMicroseconds = 100'000;
  static constexpr int64_t kMaxCommitYieldMicroseconds = 1'000'000;

  // Called with each action right before its handler runs.
  void SetActionObserverForTest(std::function<void(const IndexerAction::Action&)> observer) {
    mActionObserverForTest = std::move(observer);
  }

private:
  static constexpr size_t kQueryPriority = 1;
  static constexpr size_t kIndexingPriority = 2;
  static_assert(IndexerAction::kPriorityCount == 3);

  // The queue whose front runs next; past the last queue when all are empty.
  size_t NextPriority() const;
  void QueueAction(IndexerAction::Action&& action);
  // Answers the searches at the front of the query queue while the share gives them the turn.
  void AnswerQueuedSearches();
  void HandleArchiveUploaderMessage(IndexerAction::Action& action, std::string& label);

  Indexer& mIndexer;
  std::vector<std::deque<IndexerAction::Action>*> mPriorityQueues;
  // The last action handled was a client's command: its next one often follows at once.
  bool mLastActionWasQuery = false;
  // When the last search was answered (monotonic), 0 before the first.
  int64_t mLastQueryMicros = 0;
  QueryTimeShare mShare;
  // the exception pipe's burst counter
  int64_t mLastExceptionSecond = 0;
  int32_t mExceptionsInSecond = 0;
  std::function<void(const IndexerAction::Action&)> mActionObserverForTest;
};
