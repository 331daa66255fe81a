// QuorvalShardWriter: the thread that writes one shard's new documents and deletions, so
// that the shards of an index take in documents side by side while the engine's thread
// prepares the next ones.
//
// The engine's thread queues work (Replace, Delete: a few jobs at most; beyond that it waits)
// and, before it touches the database in any other way, waits until every shard is idle
// (WaitIdle): the combined handle shares each shard's internals, which Xapian does not guard
// against two threads. WithShard runs a short read of this shard's committed documents
// between two jobs, without waiting for the queue. A job that fails keeps its exception for
// the engine's thread (TakeError) and every later job is dropped: the engine then goes back
// to its last commit.
#pragma once

#include <xapian.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"

class QuorvalShardWriter {
public:
  // Jobs a shard may be behind before the engine's thread waits for it.
  static constexpr size_t kMaxQueuedJobs = 4;

  QuorvalShardWriter(Xapian::WritableDatabase shard, size_t number);
  // Stops the thread; queued jobs are dropped.
  ~QuorvalShardWriter();
  QuorvalShardWriter(const QuorvalShardWriter&) = delete;
  QuorvalShardWriter& operator=(const QuorvalShardWriter&) = delete;

  // Throws ("thre", 1) when the thread cannot start.
  void Start();

  // Queues the writing of the shard's new document `local` (the document moved in) or the
  // deletion of `local`. False, with nothing queued, once a job has failed (TakeError).
  bool Replace(Xapian::docid local, Xapian::Document&& doc);
  bool Delete(Xapian::docid local);

  // Returns once no job is queued or running.
  void WaitIdle();
  // The exception of the job that failed, once (null when none failed).
  std::exception_ptr TakeError();

  // True while a Replace of `local` is queued or running.
  bool Writing(Xapian::docid local);
  // Runs `read` between two jobs, the shard quiet.
  template <class F>
  void WithShard(F&& read) {
    std::lock_guard<std::mutex> quiet(mShardMutex);
    read();
  }

private:
  class Thread;
  struct Job {
    Xapian::docid local = 0;
    Xapian::Document doc;
    bool remove = false;
  };

  bool Queue(Job&& job);
  void Loop();

  Xapian::WritableDatabase mShard;
  const size_t mNumber;

  std::mutex mMutex;
  std::condition_variable mWake;     // a job queued, or stop
  std::condition_variable mChanged;  // a job done, room in the queue, idle
  std::deque<Job> mJobs;
  bool mRunning = false;             // a job is being written
  bool mStop = false;
  std::exception_ptr mError;
  Xapian::docid mLastQueued = 0, mLastWritten = 0;  // of Replace jobs

  std::mutex mShardMutex;  // held while a job writes

  CMutex mThreadMutex;
  CSemaphore mEnded;
  Thread* mThread = nullptr;  // guarded by mThreadMutex
};
