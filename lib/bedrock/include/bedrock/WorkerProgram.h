// WorkerProgram: what CWorkerMain::RunProgram needs to know of a worker program: how to make
// its one worker thread, how to hand it a SIGTERM and the launcher's death, when it is done
// and what it exits with.
//
// The deliveries run on the main thread with the worker thread still alive (or null once it
// has ended): they are called under the mutex the thread clears its slot with, so the thread
// cannot delete itself meanwhile. A delivery that returns false has nobody to take it yet
// (the object it is for does not exist): the frame keeps it and offers it again at every turn
// until it is taken. An exception from a delivery drops it: the worker then ends its own way
// (by its connection or its pipes), and the frame has nobody to report it to.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

class CMutex;
class CSemaphore;
class CThread;

struct WorkerProgram {
  // The name the worker thread shows in debuggers and /proc; empty: none.
  std::string threadName;
  // Makes the worker thread with new, not started, for the frame's thread slot, the mutex
  // that guards it and the semaphore its end posts (what CThread's constructor takes).
  std::function<CThread*(CThread** slot, CMutex* slotMutex, CSemaphore* done)> makeWorker;
  // Hands one SIGTERM to the worker. Unset: SIGTERM is taken and ignored.
  std::function<bool(CThread* worker)> terminate;
  // Hands the death of the launcher to the worker. Unset: the launcher is not watched.
  std::function<bool(CThread* worker, pid_t launcher)> launcherGone;
  // Whether the worker is done (its thread then ends at once); whoever makes it true calls
  // CWorkerMain::Wake so that the frame looks at once. Unset: when the worker thread has
  // ended.
  std::function<bool()> finished;
  // The exit status, asked once the worker thread has ended. Unset: 0.
  std::function<int()> exitStatus;
};
