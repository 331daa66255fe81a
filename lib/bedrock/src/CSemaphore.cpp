#include "bedrock/CSemaphore.h"

#include <algorithm>
#include <chrono>

#include "bedrock/CMutex.h"
#include "toolbelt/ErrorClasses.h"

namespace {
constexpr long long kCenturyMicros = 100LL * 366 * 24 * 3600 * 1000000;
[[noreturn]] void ThrowAborted() {
  throw HierarchicalException(ThreadErrors::kClass, ThreadErrors::kSemaphoreAborted, ThreadErrors::kOnly);
}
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
  // Beyond a century a limit is no limit (and the deadline below cannot overflow).
  if (microseconds > kCenturyMicros) microseconds = -1;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::microseconds(microseconds > 0 ? microseconds : 0);
  if (mSpinMicros > 0 && mSpinSkip > 0) {
    --mSpinSkip;
  } else if (mSpinMicros > 0) {
    if (Spin(guard, bound, microseconds)) {
      if (mAborted) ThrowAborted();
      if (mCount > 0) {
        --mCount;
        mSpinBackoff = 0;
        return true;
      }
    }
    // Missed: the counts come later than the watch lasts. The next waits sleep at once, more
    // of them after each miss in a row, so that a late-coming flow pays a watch rarely.
    mSpinBackoff = mSpinBackoff == 0 ? 1 : std::min(mSpinBackoff * 2, kMaxSpinBackoff);
    mSpinSkip = mSpinBackoff;
  }
  // The bound mutex is released only once our own lock is held, so a Post made under the
  // bound mutex cannot slip between the release and the wait.
  int depth = bound ? bound->ReleaseAll() : 0;
  bool taken = false;
  bool aborted = false;
  if (microseconds < 0) {
    mCondition.wait(guard, [&] { return mAborted || mCount > 0; });
  } else {
    // Until the deadline set before any watch: the watch is part of the time allowed.
    mCondition.wait_until(guard, deadline, [&] { return mAborted || mCount > 0; });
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

bool CSemaphore::Spin(std::unique_lock<std::mutex>& guard, CMutex* bound,
                      long long microseconds) {
  using Clock = std::chrono::steady_clock;
  long long limit = mSpinMicros;
  if (microseconds > 0 && microseconds < limit) limit = microseconds;
  guard.unlock();
  const int depth = bound ? bound->ReleaseAll() : 0;
  const auto end = Clock::now() + std::chrono::microseconds(limit);
  bool seen = false;
  for (int turn = 0;; ++turn) {
    if (mCount.load(std::memory_order_acquire) > 0 || mAborted.load()) {
      seen = true;
      break;
    }
    __builtin_ia32_pause();
    if ((turn & 63) == 63 && Clock::now() >= end) break;
  }
  if (bound) bound->Reacquire(depth);
  guard.lock();
  return seen;
}

void CSemaphore::SetSpinMicroseconds(long microseconds) {
  std::lock_guard<std::mutex> guard(mLock);
  mSpinMicros = microseconds;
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
