/*
 * Wraps a pthread mutex and counts in mDepth how often the holder has locked it, so that the lock
 * can be given up entirely and later restored to the same depth.
 */
#include "bedrock/CMutex.h"

#include <cerrno>

#include "toolbelt/ErrorClasses.h"

CMutex::CMutex() : CMutex(false) {}

CMutex::CMutex(bool recursive) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Error-checking even when not recursive: a second lock by the holder fails loudly
  // instead of hanging silently.
  pthread_mutexattr_settype(&attr, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ERRORCHECK);
  int rc = pthread_mutex_init(&mMutex, &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0)
    throw HierarchicalException(ThreadErrors::kClass, ThreadErrors::kMutex, ThreadErrors::kMutexInit, rc);
}

CMutex::~CMutex() { pthread_mutex_destroy(&mMutex); }

void CMutex::Lock() {
  int rc = pthread_mutex_lock(&mMutex);
  if (rc != 0)
    throw HierarchicalException(ThreadErrors::kClass, ThreadErrors::kMutex, ThreadErrors::kMutexLock, rc);
  ++mDepth;
}

bool CMutex::TryLock() {
  if (pthread_mutex_trylock(&mMutex) != 0) return false;
  ++mDepth;
  return true;
}

void CMutex::Unlock() {
  // Must come before the unlock: afterwards mDepth belongs to the next holder.
  --mDepth;
  pthread_mutex_unlock(&mMutex);
}

int CMutex::ReleaseAll() {
  // Copied because mDepth may change under another thread once released; the caller passes the
  // result to Reacquire.
  int depth = mDepth;
  for (int i = 0; i < depth; ++i) Unlock();
  return depth;
}

void CMutex::Reacquire(int depth) {
  for (int i = 0; i < depth; ++i) Lock();
}
