#include "bedrock/CSemaphore.h"

#include <chrono>

#include "bedrock/CMutex.h"
#include "toolbelt/HierarchicalException.h"

namespace {
[[noreturn]] void ThrowAborted() { throw HierarchicalException(FourCC("thre"), 4, 1); }
}  // namespace

CSemaphore::CSemaphore(long initialCount) : mCount(initialCount) {}

CSemaphore::~CSemaphore() = default;

void CSemaphore::Post() {
  // Notified under the lock: a waiter that returns may destroy the semaphore at once, so
  // nothing of it may be touched once the lock is released.
  std::lock_guard<std::mutex> guard(mLock);
  ++mCount;
  mCondition.notify_one();
}

void CSemaphore::Wait() { WaitFor(mExternal, -1); }
void CSemaphore::Wait(CMutex& boundMutex) { WaitFor(&boundMutex, -1); }
bool CSemaphore::TimedWait(long long microseconds) { return WaitFor(mExternal, microseconds); }
bool CSemaphore::TimedWait(CMutex& boundMutex, long long microseconds) {
  return WaitFor(&boundMutex, microseconds < 0 ? 0 : microseconds);
}

bool CSemaphore::WaitFor(CMutex* bound, long long microseconds) {
  std::unique_lock<std::mutex> guard(mLock);
  if (mAborted) ThrowAborted();
  if (mCount > 0) {
    --mCount;
    return true;
  }
  if (microseconds == 0) return false;
  // The bound mutex is released only once our own lock is held, so a Post made under the
  // bound mutex cannot slip between the release and the wait.
  int depth = bound ? bound->ReleaseAll() : 0;
  bool taken = false;
  bool aborted = false;
  if (microseconds < 0) {
    mCondition.wait(guard, [&] { return mAborted || mCount > 0; });
  } else {
    mCondition.wait_for(guard, std::chrono::microseconds(microseconds),
                        [&] { return mAborted || mCount > 0; });
  }
  if (mAborted) {
    aborted = true;
  } else if (mCount > 0) {
    --mCount;
    taken = true;
  }
  guard.unlock();
  if (bound) bound->Reacquire(depth);
  if (aborted) ThrowAborted();
  return taken;
}

bool CSemaphore::Immediate() {
  std::lock_guard<std::mutex> guard(mLock);
  if (mAborted) ThrowAborted();
  if (mCount == 0) return false;
  --mCount;
  return true;
}

void CSemaphore::Abort() {
  std::lock_guard<std::mutex> guard(mLock);
  mAborted = true;
  mCondition.notify_all();
}

void CSemaphore::Unabort() {
  std::lock_guard<std::mutex> guard(mLock);
  mAborted = false;
  mCount = 0;
}

bool CSemaphore::IsAborted() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mAborted;
}

long CSemaphore::Count() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mCount;
}
