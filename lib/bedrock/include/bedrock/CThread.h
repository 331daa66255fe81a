// CThread: base of every worker thread.
//
// A subclass overrides Run. The owner makes the object with new, passing the address of its
// pointer to the thread, the CMutex that guards that pointer, and optionally a semaphore,
// then calls Start. When Run returns (or throws: the base catches anything that escapes),
// the base clears the pointer under the mutex (only if it still points at this thread),
// posts the semaphore and deletes the object. An owner waits for the end by polling its
// pointer under the mutex, or by waiting on the semaphore. Never delete a started thread.
// The semaphore is posted while the mutex is still held, so an owner that waits on the
// semaphore must take the mutex once before it destroys it.
#pragma once

#include <atomic>
#include <cstddef>
#include <pthread.h>
#include <string>

class CMutex;
class CSemaphore;
class CThread;

// The owner's pointer to its thread, of the owner's own type (a pointer to the subclass),
// which the thread clears at its end. Null: the owner keeps no pointer.
class CThreadSlot {
public:
  CThreadSlot() = default;
  CThreadSlot(std::nullptr_t) {}
  template <class T>
  CThreadSlot(T** slot) : mSlot(slot), mClear(slot ? &ClearOf<T> : nullptr) {}

  // Clears the owner's pointer when it still points at `thread`.
  void ClearIf(CThread* thread) const {
    if (mClear) mClear(mSlot, thread);
  }

private:
  template <class T>
  static void ClearOf(void* slot, CThread* thread) {
    T*& pointer = *static_cast<T**>(slot);
    if (pointer && static_cast<CThread*>(pointer) == thread) pointer = nullptr;
  }

  void* mSlot = nullptr;
  void (*mClear)(void*, CThread*) = nullptr;
};

class CThread {
public:
  CThread(CThreadSlot externalRef, CMutex* refMutex, CSemaphore* done = nullptr);
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts Run on a new, detached thread. Throws ("thre", 1, errno) when it cannot start;
  // the object then still belongs to the caller.
  void Start(size_t stackBytes = 0);

  // Name shown by debuggers and in /proc (at most 15 bytes are kept).
  void SetName(const std::string& name) { mName = name; }
  const std::string& GetName() const { return mName; }

  static void Sleep(double seconds);
  static void SleepMicroseconds(long long microseconds);
  // Kernel thread ID of the calling thread.
  static long CurrentThreadID();

protected:
  virtual void Run() = 0;

private:
  static void* Trampoline(void* self);
  void Finish();

  CThreadSlot mExternalRef;
  CMutex* mRefMutex;
  CSemaphore* mDone;
  std::string mName;
};
