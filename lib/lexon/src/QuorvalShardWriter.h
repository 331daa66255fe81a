// QuorvalShardWriter: the thread that writes one shard's new documents and deletions, so
// that the shards of an index take in documents side by side while the engine's thread
// prepares the next ones.
//
// The engine's thread queues work (Replace, Delete: up to the shard's share of kIndexQueuedJobs;
// beyond that it waits)
// and, before it touches the database in any other way, waits until every shard is idle
// (WaitIdle), or, for a search, stops the writers between two jobs (Park): the combined handle
// shares each shard's internals, which Xapian does not guard against two threads. WithShard runs a short read of this shard's committed documents
// between two jobs, without waiting for the queue. A job that fails keeps its exception for
// the engine's thread (TakeError) and every later job is dropped: the engine then goes back
// to its last commit. A removal asks the writer for the document's stored sizes (Probe), in
// turn with the writes, so that the engine's thread never waits for the shard to read them.
#pragma once

#include <xapian.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QuorvalShardSpill.h"
#include "lexon/QuorvalPreparedDocument.h"
#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"

class QuorvalShardWriter {
public:
  // Jobs the shards of an index may be behind, each its share, before the engine's thread
  // waits for one. Enough to cover a spill of a shard's buffered changes: document IDs
  // alternate between the shards, so a full queue on the spilling shard holds up the others
  // too (with two shards, 8 each cost about 5% of a content update's time against 32). Each
  // queued document holds its words and positions: 32 for each of five shards were a tenth
  // of the indexer's peak.
  static constexpr size_t kIndexQueuedJobs = 64;
  static constexpr size_t kMinQueuedJobs = 8;

  // Shard `number` of `shards`.
  QuorvalShardWriter(Xapian::WritableDatabase shard, size_t number, size_t shards);
  // Stops the thread; queued jobs are dropped.
  ~QuorvalShardWriter();
  QuorvalShardWriter(const QuorvalShardWriter&) = delete;
  QuorvalShardWriter& operator=(const QuorvalShardWriter&) = delete;

  // Throws ("thre", 1) when the thread cannot start.
  void Start();

  // Queues the writing of the shard's new document `local` (the document moved in) or the
  // deletion of `local`. False, with nothing queued, once a job has failed (TakeError).
  // `hold` is let go once the document is written (or the job dropped).
  bool Replace(Xapian::docid local, Xapian::Document&& doc,
               std::unique_ptr<QuorvalWriteHold> hold = nullptr);
  bool Delete(Xapian::docid local);
  // Queues the reading of the sizes value (`sizesSlot`) of document `local` for TakeProbes;
  // `early`: before the queued writes (none of which is that document's).
  bool Probe(Xapian::docid local, Xapian::valueno sizesSlot, bool early);
  // Returns once no probe is queued or running.
  void WaitProbes();
  // Queues the commit of the shard's transaction and the start of the next one, so that the
  // shards sync side by side. REQUIRES: the engine's thread has set what the commit records.
  bool Commit();

  // What the probes done since the last call found, in their order: whether the document
  // was live and its sizes value. Never waits for the queue.
  struct Probed {
    bool live = false;
    std::string sizes;
  };
  std::vector<Probed> TakeProbes();

  // Returns once no job is queued or running. REQUIRES: not parked.
  void WaitIdle();

  // Stops the thread between two jobs and returns once none is running: the engine's thread
  // may then read the shard through the combined handle while the rest of the queue waits,
  // rather than waiting until every queued document is written. While parked, Queue does not
  // wait for room.
  void Park();
  void Unpark();
  // The shard's documents whose deletion is queued (local IDs).
  std::vector<Xapian::docid> QueuedDeletions();
  // Whether the writing of the shard's document `local` is queued.
  bool WriteQueued(Xapian::docid local);
  // The exception of the job that failed, once (null when none failed).
  std::exception_ptr TakeError();

private:
  class Thread;
  struct Job {
    enum Kind { kReplace, kDelete, kProbe, kCommit };
    Kind kind = kReplace;
    Xapian::docid local = 0;
    Xapian::Document doc;
    std::unique_ptr<QuorvalWriteHold> hold;
    Xapian::valueno slot = 0;
  };

  bool Queue(Job&& job, bool early = false);
  void Loop();
  void Spill();

  Xapian::WritableDatabase mShard;
  const size_t mNumber;
  const size_t mMaxQueuedJobs;
  QuorvalShardSpill mSpill;  // writer thread only

  std::mutex mMutex;
  std::condition_variable mWake;     // a job queued, or stop
  std::condition_variable mChanged;  // a job done, room in the queue, idle
  std::deque<Job> mJobs, mEarly;      // mEarly: probes that go first
  size_t mProbing = 0;               // probes queued or running
  bool mRunning = false;             // a job is being written
  bool mParked = false;              // no new job starts (Park)
  bool mStop = false;
  std::exception_ptr mError;
  std::vector<Probed> mProbed;

  CMutex mThreadMutex;
  CSemaphore mEnded;
  Thread* mThread = nullptr;  // guarded by mThreadMutex
};
