/*
 * Runs queued callbacks one at a time on a thread of its own. Post appends to a queue and wakes
 * RunLoop, which takes calls from the front and makes them without the queue lock, so a callback
 * may itself post. Stop raises a flag under that same lock, empties the queue and polls the thread
 * slot until it is null; without a slot from Start it does nothing.
 */
#include "Notifier.h"

#include <algorithm>

#include "EngineLink.h"
#include "bedrock/StMutexLocker.h"
#include "searchcenter/EngineErrors.h"

class Notifier::Thread : public CThread {
 public:
  Thread(CThread** slot, CMutex* lock, Notifier& owner) : CThread(slot, lock), mOwner(owner) {
    SetName("QVNotifier");
  }

 protected:
  void Run() override { mOwner.RunLoop(); }

 private:
  Notifier& mOwner;
};

Notifier::Notifier(EngineLink& link) : mLink(link) {}

Notifier::~Notifier() { Stop(); }

void Notifier::Start() {
  StMutexLocker lock(mLink.lock);
  mSlot = mLink.NewSlot();
  auto* thread = new Thread(mSlot, &mLink.lock, *this);
  *mSlot = thread;
  try {
    thread->Start();
  } catch (const HierarchicalException& e) {
    *mSlot = nullptr;
    // mSlot itself stays set after a failed start, but what it points to is null, so a later Stop
    // leaves its loop at the first check.
    delete thread;
    throw HierarchicalException(e).AddLevel(EngineErrors::kClass, EngineErrors::kThreadStart, 1);
  }
}

void Notifier::Post(void* context, std::function<void()> call) {
  {
    StMutexLocker lock(mQueueMutex);
    if (mStop) return;
    mQueue.push_back({context, std::move(call)});
  }
  mWake.Post();
}

void Notifier::Forget(void* context) {
  {
    StMutexLocker lock(mQueueMutex);
    mQueue.erase(std::remove_if(mQueue.begin(), mQueue.end(),
                                [&](const Pending& p) { return p.context == context; }),
                 mQueue.end());
  }
  // Waits for a call that is running now (it may be for this context).
  StMutexLocker wait(mCallMutex);
}

void Notifier::RunLoop() {
  while (!mStop) {
    mWake.TimedWait(1000000);
    for (;;) {
      // Taken before the call leaves the queue: a Forget that no longer finds the call there then
      // blocks on this lock until the call is over.
      StMutexLocker calling(mCallMutex);
      Pending next;
      {
        StMutexLocker lock(mQueueMutex);
        if (mStop || mQueue.empty()) break;
        next = std::move(mQueue.front());
        mQueue.pop_front();
      }
      try {
        next.call();
      } catch (...) {
        // A callback must not throw; one that does loses only its own call.
      }
    }
  }
  mEnded = true;
}

void Notifier::Stop() {
  if (!mSlot) return;
  {
    StMutexLocker lock(mQueueMutex);
    mStop = true;
    mQueue.clear();
  }
  mWake.Post();
  // The thread clears its slot under the engine lock as it ends.
  for (;;) {
    {
      StMutexLocker lock(mLink.lock);
      if (*mSlot == nullptr) break;
    }
    CThread::SleepMicroseconds(2000);
  }
  mSlot = nullptr;
}
