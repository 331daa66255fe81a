// CSemaphore: a counting semaphore that can be bound to an outside CMutex and aborted.
//
// Safe for concurrent access. When bound (SetExternalMutex), a waiter must hold that mutex:
// it sleeps with the mutex fully released and holds it again when the wait returns, by any
// way. Abort wakes every waiter and makes every later wait throw HierarchicalException
// ("thre", 4) until Unabort, which also drops every count left from before.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class CMutex;

class CSemaphore {
public:
  explicit CSemaphore(long initialCount = 0);
  ~CSemaphore();
  CSemaphore(const CSemaphore&) = delete;
  CSemaphore& operator=(const CSemaphore&) = delete;

  void SetExternalMutex(CMutex& mutex) { mExternal = &mutex; }
  void SetExternalMutex(CMutex* mutex) { mExternal = mutex; }

  // Adds one count and wakes one waiter.
  void Post();
  // Takes one count, sleeping while there is none. Throws ("thre", 4) when aborted.
  void Wait();
  void Wait(CMutex& boundMutex);
  // As Wait, but gives up after `microseconds` and returns false.
  bool TimedWait(long long microseconds);
  bool TimedWait(CMutex& boundMutex, long long microseconds);
  // Takes one count when there is one, without waiting. Throws ("thre", 4) when aborted.
  bool Immediate();

  // A waiter that finds no count first watches for one during up to `microseconds`, with every
  // lock released, before it sleeps (0, the default: it sleeps at once). For hand-overs that
  // often come within that time, where waking a sleeper costs more than the watching. After a
  // watch that misses, the next 1, 2, 4 … 16 waits sleep at once (a hit starts over), so that
  // hand-overs that come late cost a watch now and then, not one per wait. May change at any
  // time; a wait already begun keeps the setting it began with.
  void SetSpinMicroseconds(long microseconds);

  void Abort();
  void Unabort();
  bool IsAborted() const;
  long Count() const;

private:
  bool WaitFor(CMutex* bound, long long microseconds);  // negative: no limit
  // REQUIRES: mLock held by `guard` and no count. Watches for a count (see
  // SetSpinMicroseconds); returns with mLock held again, true when a count may be there.
  bool Spin(std::unique_lock<std::mutex>& guard, CMutex* bound, long long microseconds);

  CMutex* mExternal = nullptr;
  mutable std::mutex mLock;
  std::condition_variable mCondition;
  std::atomic<long> mCount;  // changed under mLock only; read without it while spinning
  std::atomic<bool> mAborted{false};
  long mSpinMicros = 0;
  static constexpr int kMaxSpinBackoff = 16;
  int mSpinBackoff = 0;  // under mLock, as mSpinSkip: waits to sleep at once after misses
  int mSpinSkip = 0;
};
