#include "bedrock/CThread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/StMutexLocker.h"

namespace {

std::atomic<int> sDestroyed{0};

class Worker : public CThread {
public:
  Worker(CThread** ref, CMutex* mutex, CSemaphore* done, bool fail)
      : CThread(ref, mutex, done), mFail(fail) {
    *ref = this;
  }
  ~Worker() override { ++sDestroyed; }

protected:
  void Run() override {
    CThread::Sleep(0.02);
    if (mFail) throw std::runtime_error("fault in Run");
  }

private:
  bool mFail;
};

// Whether Run returns or throws, the thread clears its slot, posts and deletes itself.
TEST(CThread, EndClearsTheSlotPostsAndDeletes) {
  for (bool fail : {false, true}) {
    int before = sDestroyed.load();
    CMutex mutex;
    CSemaphore done;
    CThread* slot = nullptr;
    auto* worker = new Worker(&slot, &mutex, &done, fail);
    worker->SetName("test worker");
    worker->Start();
    for (;;) {
      StMutexLocker lock(mutex);
      if (!slot) break;
      lock.Unlock();
      CThread::Sleep(0.001);
    }
    // The slot is cleared only after the object is gone and the semaphore was posted.
    EXPECT_EQ(sDestroyed.load(), before + 1);
    EXPECT_TRUE(done.Immediate());
  }
}

// A slot re-pointed by the owner is left alone.
TEST(CThread, LeavesASlotThatPointsElsewhere) {
  CMutex mutex;
  CSemaphore done;
  CThread* slot = nullptr;
  auto* worker = new Worker(&slot, &mutex, &done, false);
  CThread* other = reinterpret_cast<CThread*>(&done);
  {
    StMutexLocker lock(mutex);
    slot = other;
  }
  worker->Start();
  done.Wait();
  StMutexLocker lock(mutex);
  EXPECT_EQ(slot, other);
}

}  // namespace
