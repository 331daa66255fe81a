// QuorvalWordCounter: the distinct-word walk on a thread of its own.
#include "QuorvalWordCounter.h"

#include "QuorvalInternal.h"
#include "QuorvalShardLayout.h"
#include "QuorvalTermWalk.h"

#include "bedrock/CThread.h"
#include "bedrock/StMutexLocker.h"

#include <xapian.h>

#include <optional>
#include <vector>

namespace {

// A commit that lands twice during a walk makes the reader's blocks stale: it reopens and
// walks again, a few times at most.
constexpr int kMaxWalks = 4;
// Words walked between two looks at whether the walk is still wanted.
constexpr int64_t kWordsBetweenLooks = 4096;

// The distinct words of the committed shards; nothing when the walk was no longer wanted or
// kept meeting new commits. `wanted` is asked now and then.
template <class Wanted>
std::optional<int64_t> CountWords(const std::string& indexPath, Wanted&& wanted) {
  for (int walk = 0; walk < kMaxWalks; ++walk) {
    try {
      std::vector<Xapian::Database> readers;
      for (const std::string& path : quorval_internal::ShardLayout::ShardPaths(indexPath))
        readers.emplace_back(path);
      int64_t words = 0, sinceLook = 0;
      for (QuorvalTermWalk it(readers, std::string()); !it.AtEnd(); it.Next()) {
        if (quorval_internal::IsWordTerm(it.Term())) ++words;
        if (++sinceLook == kWordsBetweenLooks) {
          sinceLook = 0;
          if (!wanted()) return std::nullopt;
        }
      }
      return words;
    } catch (const Xapian::DatabaseModifiedError&) {
    }
  }
  return std::nullopt;
}

}  // namespace

class QuorvalWordCounter::Thread : public CThread {
public:
  explicit Thread(QuorvalWordCounter& owner)
      : CThread(&owner.mThread, &owner.mThreadMutex, &owner.mEnded), mOwner(owner) {
    SetName("QuorvalWords");
  }

protected:
  void Run() override { mOwner.Loop(); }

private:
  QuorvalWordCounter& mOwner;
};

QuorvalWordCounter::~QuorvalWordCounter() {
  bool started;
  {
    StMutexLocker lock(mThreadMutex);
    started = mThread != nullptr;
  }
  if (!started) return;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop = true;
  }
  mWake.notify_all();
  mEnded.Wait();
  StMutexLocker lock(mThreadMutex);  // the thread posts while it still holds the mutex
}

void QuorvalWordCounter::Request(const std::string& indexPath) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mPath = indexPath;
    ++mAsked;
  }
  bool started;
  {
    StMutexLocker lock(mThreadMutex);
    started = mThread != nullptr;
  }
  if (started) {
    mWake.notify_one();
    return;
  }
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

void QuorvalWordCounter::Forget() {
  std::lock_guard<std::mutex> lock(mMutex);
  mWalked = ++mAsked;  // nothing asked: a walk in progress sees it is no longer wanted
  mDone = false;
}

bool QuorvalWordCounter::Take(int64_t& words, Duration& took) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (!mDone) return false;
  mDone = false;
  words = mWords;
  took = mTook;
  return true;
}

int64_t QuorvalWordCounter::Count(const std::string& indexPath) {
  return CountWords(indexPath, [] { return true; }).value_or(0);
}

void QuorvalWordCounter::Loop() {
  for (;;) {
    std::string path;
    uint64_t request;
    {
      std::unique_lock<std::mutex> lock(mMutex);
      mWake.wait(lock, [&] { return mStop || mAsked != mWalked; });
      if (mStop) return;
      path = mPath;
      request = mWalked = mAsked;
    }
    const auto start = std::chrono::steady_clock::now();
    std::optional<int64_t> words;
    try {
      words = CountWords(path, [&] {
        std::lock_guard<std::mutex> lock(mMutex);
        return !mStop && mAsked == request;
      });
    } catch (...) {
      // An index being replaced (compaction, restore) or gone: no figure this time.
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (words && mAsked == request) {
      mWords = *words;
      mTook = std::chrono::steady_clock::now() - start;
      mDone = true;
    }
  }
}
