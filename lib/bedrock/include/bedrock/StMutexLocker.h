// StMutexLocker: holds a CMutex for the life of a scope; releases it on every way out,
// exceptions included. Re-pointable: SetMutex releases the old mutex and takes the new one.
// Owned by one thread.
#pragma once

#include "bedrock/CMutex.h"

class StMutexLocker {
public:
  explicit StMutexLocker(CMutex& mutex) : mMutex(&mutex) { mMutex->Lock(); mLocked = true; }
  explicit StMutexLocker(CMutex* mutex) : mMutex(mutex) {
    if (mMutex) { mMutex->Lock(); mLocked = true; }
  }
  ~StMutexLocker() { Unlock(); }
  StMutexLocker(const StMutexLocker&) = delete;
  StMutexLocker& operator=(const StMutexLocker&) = delete;

  void Unlock() {
    if (mLocked) { mLocked = false; mMutex->Unlock(); }
  }
  void Lock() {
    if (mMutex && !mLocked) { mMutex->Lock(); mLocked = true; }
  }
  // Releases the current mutex (when held) and takes `mutex` (when not null).
  void SetMutex(CMutex* mutex) {
    Unlock();
    mMutex = mutex;
    Lock();
  }

private:
  CMutex* mMutex;
  bool mLocked = false;
};
