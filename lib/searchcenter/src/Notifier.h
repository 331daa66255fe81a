// Notifier: the engine thread that makes every callback to the application, so that no
// callback ever runs on the main thread (even for an event a main-thread call caused) and
// none runs under the engine lock.
//
// Calls are queued from any thread (Post) and made in order. Stop ends the thread; calls still
// queued are dropped. Forget(context) returns once no call for that context is running, and
// drops the queued ones: after it, the context is never called again.
#pragma once

#include <atomic>
#include <deque>
#include <functional>

#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/CThread.h"

struct EngineLink;

class Notifier {
 public:
  explicit Notifier(EngineLink& link);
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // Starts the thread. Throws ("SCen", kThreadStart) when it cannot start.
  void Start();
  // Queues one call for `context` (null for calls that belong to no registration).
  void Post(void* context, std::function<void()> call);
  void Forget(void* context);
  // Ends the thread and waits for it.
  void Stop();

 private:
  class Thread;
  struct Pending {
    void* context;
    std::function<void()> call;
  };
  void RunLoop();

  EngineLink& mLink;
  CThread** mSlot = nullptr;
  CMutex mQueueMutex;
  std::deque<Pending> mQueue;
  CSemaphore mWake;
  CMutex mCallMutex{true};  // held while a call runs
  std::atomic<bool> mStop{false};
  std::atomic<bool> mEnded{false};
};
