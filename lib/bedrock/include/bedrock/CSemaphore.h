// CSemaphore: a counting semaphore that can be bound to an outside CMutex and aborted.
//
// Safe for concurrent access. When bound (SetExternalMutex), a waiter must hold that mutex:
// it sleeps with the mutex fully released and holds it again when the wait returns, by any
// way. Abort wakes every waiter and makes every later wait throw HierarchicalException
// ("thre", 4) until Unabort, which also drops every count left from before.
#pragma once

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

  void Abort();
  void Unabort();
  bool IsAborted() const;
  long Count() const;

private:
  bool WaitFor(CMutex* bound, long long microseconds);  // negative: no limit

  CMutex* mExternal = nullptr;
  mutable std::mutex mLock;
  std::condition_variable mCondition;
  long mCount;
  bool mAborted = false;
};
