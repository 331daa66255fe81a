// ExtractorPool: the indexer's extractor threads: how many may run, when one more is started,
// the hand-over of extraction commands, and their end at shutdown.
//
// Owned by the Indexer; every method runs on the indexer thread except RunningThreads and
// Pipe (any thread). The threads themselves hold only the indexer's port and the pipe.
//
// Test seams, in this one place: the clock of the start rule and the processor count come
// from the IndexerEnv; SetStarter replaces the start of a thread (called with its number),
// SetCommandSink receives each extract command instead of the threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/ExtractorThread.h"
#include "common/CPipe.h"

class IndexerEnv;
class IndexerPort;
class Quorval;

class ExtractorPool {
public:
  using Starter = std::function<void(int32_t number)>;
  using CommandSink = std::function<void(const std::string& path, int timeoutSeconds)>;

  // What a helper is launched with, read when a thread starts (the Indexer's own fields:
  // the params file and the starter settings fill them after construction).
  struct Launch {
    const std::u16string& helperPath;
    const std::string& indexPath;
    const bool& keepProcessIdentity;
    const int32_t& paramsCount;  // the params file's extractor count (0: automatic)
    Quorval* const& engine;      // the open index's engine (null while none is open)
  };

  ExtractorPool(IndexerEnv& env, IndexerPort& port, Launch launch);
  ExtractorPool(const ExtractorPool&) = delete;
  ExtractorPool& operator=(const ExtractorPool&) = delete;

  // Start-up, once: the maximum number of threads (the params file's count, else the shared
  // "ExtractorCount" preference, else the processor rule); no thread started yet.
  void Prepare();
  // The maximum (computed now when Prepare has not run yet).
  int32_t MaxExtractors() const;
  // Starts one more thread when fewer than the maximum run: the first at once; a further one
  // at once while two commands wait in the pipe for every thread started (work that is no
  // short burst) and the indexer thread keeps up with the results (more threads would only
  // wait for it), even while threads started before are still launching; else after 5 s
  // without an idle thread.
  void StartAnExtractorIfNeeded();
  // Hands one file to whichever thread is free (starting one first when needed). Never
  // throws. The files of an update (`size`: the file's bytes) wait largest first, so that
  // the longest extractions start early and no large file is left to run alone at the end
  // while the other helpers idle; a client's request (kClientRequest) goes ahead of them.
  static constexpr long long kClientRequest = -1;
  void SendExtractCommand(const char* pathUtf8, int timeoutSeconds, long long size);
  // Called once per "FileContent" result handled.
  void ResultHandled();
  // Shutdown: drops the commands not yet taken, wakes and ends every thread and its helper,
  // and waits for them. No thread is started afterwards. Never throws.
  void Stop();

  // Threads started so far (the ones that ended count too).
  int32_t ThreadCount() const { return int32_t(mThreads.size()); }
  // Threads that still run. Any thread.
  int32_t RunningThreads();
  // The hand-over to the threads; every thread takes from it.
  CPipe<ExtractorThread::Command>& Pipe() { return mPipe; }

  void SetStarter(Starter starter) { mStarter = std::move(starter); }
  void SetCommandSink(CommandSink sink) { mCommandSink = std::move(sink); }
  int64_t NeedSince() const { return mNeedSince; }
  int32_t Started() const { return mStarted; }

private:
  int32_t ComputeMaxExtractors() const;

  IndexerEnv& mEnv;
  IndexerPort& mPort;
  Launch mLaunch;
  int32_t mMax = 0;        // 0 until Prepare
  int32_t mStarted = 0;    // never lowered
  int64_t mNeedSince = 0;  // microseconds; 0 = no unmet need
  bool mStopped = false;
  CPipe<ExtractorThread::Command> mPipe{-1};
  std::vector<std::unique_ptr<ExtractorThread::ThreadInfo>> mThreads;
  Starter mStarter;
  CommandSink mCommandSink;
};
