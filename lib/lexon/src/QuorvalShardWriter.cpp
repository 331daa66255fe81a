// QuorvalShardWriter: one shard's writer thread and its small queue.
#include "QuorvalShardWriter.h"

#include <algorithm>

#include "bedrock/CThread.h"
#include "bedrock/StMutexLocker.h"

// Runs one shard's database work on a thread of its own, fed by a bounded queue. The engine's
// thread adds jobs through Queue; Loop takes them one at a time, works on the shard without
// holding mMutex, then records the outcome under it. Two conditions link the sides: mWake tells
// the writer to look for work, mChanged tells the engine's thread that room, idleness or an error
// has come. Start must succeed before anything waits for jobs to finish.
class QuorvalShardWriter::Thread : public CThread {
public:
  Thread(QuorvalShardWriter& owner)
      : CThread(&owner.mThread, &owner.mThreadMutex, &owner.mEnded), mOwner(owner) {
    SetName("QuorvalShard" + std::to_string(owner.mNumber));
  }

protected:
  void Run() override { mOwner.Loop(); }

private:
  QuorvalShardWriter& mOwner;
};

// The queue limit is this shard's share, but not below the minimum: 2 shards give 64 / 2 = 32, 5
// give 12, and 16 would give 4, which is raised to 8.
QuorvalShardWriter::QuorvalShardWriter(Xapian::WritableDatabase shard, size_t number,
                                       size_t shards)
    : mShard(std::move(shard)),
      mNumber(number),
      mMaxQueuedJobs(std::max(kMinQueuedJobs, kIndexQueuedJobs / std::max<size_t>(1, shards))),
      mSpill(shards) {}

QuorvalShardWriter::~QuorvalShardWriter() {
  bool started;
  {
    StMutexLocker lock(mThreadMutex);
    // Without a running thread nothing would post mEnded, and the wait below would not return.
    started = mThread != nullptr;
  }
  if (!started) return;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop = true;
    mJobs.clear();
    mEarly.clear();
  }
  mWake.notify_all();
  mEnded.Wait();
  StMutexLocker lock(mThreadMutex);  // the thread posts while it still holds the mutex
}

void QuorvalShardWriter::Start() {
  auto* thread = new Thread(*this);
  {
    StMutexLocker lock(mThreadMutex);
    // Set before Start, since the thread clears this pointer when it ends; a later store could put
    // back a pointer to a thread already gone.
    mThread = thread;
  }
  try {
    thread->Start();
  } catch (...) {
    {
      StMutexLocker lock(mThreadMutex);
      mThread = nullptr;
    }
    delete thread;
    throw;
  }
}

bool QuorvalShardWriter::Replace(Xapian::docid local, Xapian::Document&& doc,
                                 std::unique_ptr<QuorvalWriteHold> hold) {
  Job job;
  job.local = local;
  job.doc = std::move(doc);
  job.hold = std::move(hold);
  return Queue(std::move(job));
}

bool QuorvalShardWriter::Delete(Xapian::docid local) {
  Job job;
  job.kind = Job::kDelete;
  job.local = local;
  return Queue(std::move(job));
}

bool QuorvalShardWriter::Probe(Xapian::docid local, Xapian::valueno sizesSlot, bool early) {
  Job job;
  job.kind = Job::kProbe;
  job.local = local;
  job.slot = sizesSlot;
  return Queue(std::move(job), early);
}

bool QuorvalShardWriter::Commit() {
  Job job;
  job.kind = Job::kCommit;
  return Queue(std::move(job));
}

void QuorvalShardWriter::WaitProbes() {
  std::unique_lock<std::mutex> lock(mMutex);
  // A failed job sets the count to zero, so this wait ends then too.
  mChanged.wait(lock, [&] { return mProbing == 0; });
}

std::vector<QuorvalShardWriter::Probed> QuorvalShardWriter::TakeProbes() {
  std::lock_guard<std::mutex> lock(mMutex);
  std::vector<Probed> probed;
  probed.swap(mProbed);
  return probed;
}

bool QuorvalShardWriter::Queue(Job&& job, bool early) {
  std::unique_lock<std::mutex> lock(mMutex);
  // Parking lifts the limit because a parked writer makes no room: the thread that must call
  // Unpark would wait here for good.
  mChanged.wait(lock, [&] {
    return mError || mParked || mJobs.size() + mEarly.size() < mMaxQueuedJobs;
  });
  if (mError) return false;
  // Counted under the same lock that queues the job, so WaitProbes cannot miss it.
  if (job.kind == Job::kProbe) ++mProbing;
  (early ? mEarly : mJobs).push_back(std::move(job));
  lock.unlock();
  mWake.notify_one();
  return true;
}

void QuorvalShardWriter::WaitIdle() {
  std::unique_lock<std::mutex> lock(mMutex);
  // A job being worked on is in neither queue, hence the check of mRunning.
  mChanged.wait(lock, [&] { return mJobs.empty() && mEarly.empty() && !mRunning; });
}

void QuorvalShardWriter::Park() {
  std::unique_lock<std::mutex> lock(mMutex);
  mParked = true;
  mChanged.wait(lock, [&] { return !mRunning; });
}

void QuorvalShardWriter::Unpark() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mParked) return;
    mParked = false;
  }
  mWake.notify_one();
}

std::vector<Xapian::docid> QuorvalShardWriter::QueuedDeletions() {
  std::lock_guard<std::mutex> lock(mMutex);
  std::vector<Xapian::docid> locals;
  // mEarly needs no search, as only Probe puts jobs there.
  for (const Job& job : mJobs)
    if (job.kind == Job::kDelete) locals.push_back(job.local);
  return locals;
}

bool QuorvalShardWriter::WriteQueued(Xapian::docid local) {
  std::lock_guard<std::mutex> lock(mMutex);
  for (const Job& job : mJobs)
    if (job.kind == Job::kReplace && job.local == local) return true;
  return false;
}

std::exception_ptr QuorvalShardWriter::TakeError() {
  std::lock_guard<std::mutex> lock(mMutex);
  std::exception_ptr error;
  // Taking the error also clears it, after which Queue accepts jobs again.
  std::swap(error, mError);
  return error;
}

void QuorvalShardWriter::Spill() {
  // Opening the word list makes Xapian write what it buffers (QuorvalShardSpill.h).
  (void)mShard.allterms_begin(std::string());
  mSpill.Spilled();
}

void QuorvalShardWriter::Loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mMutex);
      mWake.wait(lock, [&] { return mStop || (!mParked && (!mJobs.empty() || !mEarly.empty())); });
      // Stop comes before parking and queued work, so a parked writer can end as well.
      if (mStop) return;
      std::deque<Job>& from = mEarly.empty() ? mJobs : mEarly;
      job = std::move(from.front());
      from.pop_front();
      // Set under the lock that removes the job, so that WaitIdle and Park never see a gap between
      // the two.
      mRunning = true;
    }
    mChanged.notify_all();  // room in the queue
    std::exception_ptr error;
    bool live = false;
    std::string sizes;
    try {
      switch (job.kind) {
        case Job::kReplace: {
          // Counted now, because the document is released before the count is used.
          const size_t terms = job.doc.termlist_count();
          mShard.replace_document(job.local, job.doc);
          job.doc = Xapian::Document();  // its last reference goes here, not on the other thread
          if (mSpill.Written(terms)) Spill();
          job.hold.reset();  // after the early spill of a large document's postings
          break;
        }
        case Job::kDelete:
          try {
            mShard.delete_document(job.local);
            if (mSpill.Written(0)) Spill();
          } catch (const Xapian::DocNotFoundError&) {  // its probe found it gone already
          }
          break;
        case Job::kCommit:
          mShard.commit_transaction();
          // The next transaction opens at once, so later writes can still be dropped; the shard
          // must already be in a transaction when the first commit runs.
          mShard.begin_transaction(true);
          mSpill.Committed();
          break;
        case Job::kProbe:
          try {
            sizes = mShard.get_document(job.local).get_value(job.slot);
            // A missing document is a result, not a failure: live stays false and the probe still
            // gets its entry, which keeps the results in step with the requests.
            live = true;
          } catch (const Xapian::DocNotFoundError&) {
          }
          break;
      }
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mRunning = false;
      if (job.kind == Job::kProbe) {
        --mProbing;
        if (!error) mProbed.push_back({live, std::move(sizes)});
      }
      if (error) {
        // The first failure is kept until TakeError collects it.
        if (!mError) mError = error;
        mJobs.clear();  // the engine goes back to its last commit
        mEarly.clear();
        // The dropped probes will never run to count themselves down.
        mProbing = 0;
      }
    }
    mChanged.notify_all();
  }
}
