// CMutex: a mutual-exclusion lock, recursive on request.
//
// Safe for concurrent access. A recursive mutex may be locked again by the thread that holds
// it and is released after as many unlocks. CSemaphore uses ReleaseAll/Reacquire to sleep
// with a bound mutex fully released, whatever its recursion depth.
#pragma once

#include <pthread.h>

class CMutex {
public:
  CMutex();
  explicit CMutex(bool recursive);
  ~CMutex();
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  void Lock();
  void Unlock();
  bool TryLock();

  // REQUIRES: held by the calling thread. Unlocks completely; returns the depth to restore.
  int ReleaseAll();
  // Locks again to the depth ReleaseAll returned.
  void Reacquire(int depth);

private:
  pthread_mutex_t mMutex;
  int mDepth = 0;  // touched only by the holder
};
