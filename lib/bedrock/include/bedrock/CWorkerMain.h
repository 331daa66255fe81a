// CWorkerMain: the main-thread frame of a worker program.
//
// The main thread of a worker does no work of its own: it starts the worker thread and
// then waits in Run for three things: SIGTERM, tasks that other threads post to it, and
// the end of the worker thread. SIGTERM is blocked in every thread (the constructor blocks
// it before any thread exists, and threads inherit the mask), so it is only ever taken by
// the main thread's sigtimedwait, and the termination handler then runs there as ordinary
// code: it may lock, allocate and log. SIGPIPE is ignored for the process, so a peer that
// goes away shows as a write error instead of ending the process.
//
// RunProgram is the whole main of a worker program, given a description of it (WorkerProgram);
// the parts below are what it is made of, for programs and tests that need them alone.
//
// One object per process, made first thing in main, before any thread starts (that is a
// precondition: a thread started earlier would keep SIGTERM unblocked and could be killed
// by it). The object must outlive Run. PostTask and Wake may be called from any thread;
// everything else from the main thread only. Children started through CProcessServices
// get the default mask and dispositions back.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <deque>
#include <functional>
#include <mutex>

#include "bedrock/WorkerProgram.h"

class CMutex;
class CThread;

class CWorkerMain {
public:
  // With main's argc/argv the argument area is kept rewritable for the display name
  // (CProcessServices::KeepArguments).
  CWorkerMain();
  CWorkerMain(int argc, char** argv);
  ~CWorkerMain();
  CWorkerMain(const CWorkerMain&) = delete;
  CWorkerMain& operator=(const CWorkerMain&) = delete;

  // The whole of a worker program's main, called first thing in main: makes the frame,
  // makes and starts the program's worker thread, hands it SIGTERM and the launcher's death
  // (kept until taken), runs until the program is finished and its thread has ended, and
  // returns the program's exit status (1 when the thread cannot start).
  static int RunProgram(int argc, char** argv, const WorkerProgram& program);

  // Ends the process as a SIGTERM without a handler would: for a SIGTERM that comes before
  // there is anything to stop in order. Main thread (the one that takes SIGTERM).
  static void TerminateByDefault();

  // The frame of this process, or null before it is made.
  static CWorkerMain* GetCurrent();

  // Runs on the main thread once per SIGTERM received during Run.
  void SetTerminationHandler(std::function<void()> handler);
  // Runs on the main thread once, during Run, when the process that launched this one has
  // ended (CProcessServices::IsLauncherGone, asked at every turn of Run): a worker whose
  // launcher crashed has nobody left to serve, whatever state its connections are in. The
  // launcher is the one known when this object was made.
  void SetLauncherGoneHandler(std::function<void(pid_t launcher)> handler);
  // Queues `task` to run on the main thread, in posting order, and wakes Run.
  void PostTask(std::function<void()> task);
  // Makes Run look at its end condition at once (e.g. after the worker thread ended).
  void Wake();

  // Waits, runs tasks and the termination handler, until `finished` returns true; it is
  // asked after every wake-up and at least every 50 ms. Tasks still queued then are run
  // before Run returns. Exceptions of tasks and of the handler pass to the caller.
  void Run(const std::function<bool()>& finished);
  // Run until the thread slot `*slot`, read under `mutex`, is null: the worker has ended.
  void RunUntilThreadEnds(CThread* const* slot, CMutex& mutex);

  // The signal that Wake sends to the main thread (a real-time signal, blocked like SIGTERM).
  static int WakeSignal();

private:
  void RunTasks();

  pthread_t mMainThread;
  std::mutex mLock;
  std::deque<std::function<void()>> mTasks;
  std::function<void()> mTerminationHandler;
  std::function<void(pid_t)> mLauncherGoneHandler;
  pid_t mLauncher = 0;
  bool mLauncherGoneSeen = false;
};
