// QuorvalWordCounter: the count of the index's distinct words, taken on a thread of its own
// over reader handles of the committed shards.
//
// Counting walks the whole vocabulary (about a quarter of a second on twenty thousand
// documents): on the engine's thread it sat inside a commit now and then, and so inside the
// wait of a small update until its documents were searchable. Here the engine's thread only
// asks (Request, after a commit) and later takes the figure (Take); the walk reads what the
// last commit made, so the figure is that commit's. A commit during the walk makes the reader
// reopen and start again.
//
// Request and Take come from the engine's thread; they never wait for a walk.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"

class QuorvalWordCounter {
public:
  using Duration = std::chrono::steady_clock::duration;

  QuorvalWordCounter() = default;
  // Stops a walk in progress and the thread.
  ~QuorvalWordCounter();
  QuorvalWordCounter(const QuorvalWordCounter&) = delete;
  QuorvalWordCounter& operator=(const QuorvalWordCounter&) = delete;

  // Asks for a count of the index folder `indexPath` as last committed (the thread starts at
  // the first request); a walk in progress starts again. Throws ("thre", 1) when the thread
  // cannot start.
  void Request(const std::string& indexPath);
  // Forgets what was asked and counted (a walk in progress is dropped): the index was
  // reopened, rebuilt or counted on the engine's thread.
  void Forget();
  // The count of the last walk that ended since the last Take, and how long it took; false
  // when none ended (or it failed: the next request counts again).
  bool Take(int64_t& words, Duration& took);

  // Distinct words of the index folder's committed shards, as the statistics count them.
  static int64_t Count(const std::string& indexPath);

private:
  class Thread;
  void Loop();

  std::mutex mMutex;
  std::condition_variable mWake;
  std::string mPath;           // what the walk asked for reads
  uint64_t mAsked = 0;         // requests so far
  uint64_t mWalked = 0;        // the request of the walk in progress or done last
  bool mStop = false;
  bool mDone = false;          // a count waits for Take
  int64_t mWords = 0;
  Duration mTook{};

  CMutex mThreadMutex;
  CSemaphore mEnded;
  Thread* mThread = nullptr;  // guarded by mThreadMutex
};
