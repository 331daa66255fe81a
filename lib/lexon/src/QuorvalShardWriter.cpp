// QuorvalShardWriter: one shard's writer thread and its small queue.
#include "QuorvalShardWriter.h"

#include "bedrock/CThread.h"
#include "bedrock/StMutexLocker.h"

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

QuorvalShardWriter::QuorvalShardWriter(Xapian::WritableDatabase shard, size_t number)
    : mShard(std::move(shard)), mNumber(number) {}

QuorvalShardWriter::~QuorvalShardWriter() {
  bool started;
  {
    StMutexLocker lock(mThreadMutex);
    started = mThread != nullptr;
  }
  if (!started) return;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop = true;
    mJobs.clear();
  }
  mWake.notify_all();
  mEnded.Wait();
  StMutexLocker lock(mThreadMutex);  // the thread posts while it still holds the mutex
}

void QuorvalShardWriter::Start() {
  auto* thread = new Thread(*this);
  {
    StMutexLocker lock(mThreadMutex);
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

bool QuorvalShardWriter::Replace(Xapian::docid local, Xapian::Document&& doc) {
  Job job;
  job.local = local;
  job.doc = std::move(doc);
  return Queue(std::move(job));
}

bool QuorvalShardWriter::Delete(Xapian::docid local) {
  Job job;
  job.local = local;
  job.remove = true;
  return Queue(std::move(job));
}

bool QuorvalShardWriter::Queue(Job&& job) {
  std::unique_lock<std::mutex> lock(mMutex);
  mChanged.wait(lock, [&] { return mError || mJobs.size() < kMaxQueuedJobs; });
  if (mError) return false;
  if (!job.remove) mLastQueued = job.local;
  mJobs.push_back(std::move(job));
  lock.unlock();
  mWake.notify_one();
  return true;
}

void QuorvalShardWriter::WaitIdle() {
  std::unique_lock<std::mutex> lock(mMutex);
  mChanged.wait(lock, [&] { return mJobs.empty() && !mRunning; });
}

std::exception_ptr QuorvalShardWriter::TakeError() {
  std::lock_guard<std::mutex> lock(mMutex);
  std::exception_ptr error;
  std::swap(error, mError);
  return error;
}

bool QuorvalShardWriter::Writing(Xapian::docid local) {
  std::lock_guard<std::mutex> lock(mMutex);
  return local > mLastWritten && local <= mLastQueued && (mRunning || !mJobs.empty());
}

void QuorvalShardWriter::Loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mMutex);
      mWake.wait(lock, [&] { return mStop || !mJobs.empty(); });
      if (mStop) return;
      job = std::move(mJobs.front());
      mJobs.pop_front();
      mRunning = true;
    }
    mChanged.notify_all();  // room in the queue
    std::exception_ptr error;
    try {
      std::lock_guard<std::mutex> quiet(mShardMutex);
      if (job.remove) mShard.delete_document(job.local);
      else mShard.replace_document(job.local, job.doc);
      job.doc = Xapian::Document();  // its last reference goes here, not on the other thread
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mRunning = false;
      if (!job.remove) mLastWritten = job.local;
      if (error) {
        if (!mError) mError = error;
        mJobs.clear();  // the engine goes back to its last commit
      }
    }
    mChanged.notify_all();
  }
}
