#include "bedrock/CThread.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"
#include "toolbelt/ErrorClasses.h"

CThread::CThread(CThreadSlot externalRef, CMutex* refMutex, CSemaphore* done)
    : mExternalRef(externalRef), mRefMutex(refMutex), mDone(done) {}

CThread::~CThread() = default;

void CThread::Start(size_t stackBytes) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackBytes > 0) pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, &CThread::Trampoline, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw HierarchicalException(ThreadErrors::kClass, ThreadErrors::kStart, rc);
}

void* CThread::Trampoline(void* self) {
  auto* thread = static_cast<CThread*>(self);
  if (!thread->mName.empty()) {
    pthread_setname_np(pthread_self(), thread->mName.substr(0, 15).c_str());
  }
  try {
    thread->Run();
  } catch (...) {
    // Run is expected to catch and log its own faults; this only keeps the process alive.
    HierarchicalException e = HierarchicalException::FromCurrentException();
    fprintf(stderr, "### UNCAUGHT EXCEPTION IN THREAD %s ###\n%s", thread->mName.c_str(),
            e.LevelLines().c_str());
  }
  thread->Finish();
  return nullptr;
}

void CThread::Finish() {
  CSemaphore* done = mDone;
  CMutex* refMutex = mRefMutex;
  if (refMutex) refMutex->Lock();
  mExternalRef.ClearIf(this);
  // Delete under the mutex, so an owner that saw the reference cleared never races with the
  // destructor of a subclass that still touches the owner's data.
  // The done semaphore is posted while the mutex is still held: once it is released the
  // owner may destroy both, and nothing of them is touched after that.
  delete this;
  if (done) done->Post();
  if (refMutex) refMutex->Unlock();
}

void CThread::Sleep(double seconds) {
  if (seconds <= 0) return;
  SleepMicroseconds((long long)std::llround(seconds * 1e6));
}

void CThread::SleepMicroseconds(long long microseconds) {
  if (microseconds <= 0) return;
  timespec ts{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

long CThread::CurrentThreadID() { return long(syscall(SYS_gettid)); }
