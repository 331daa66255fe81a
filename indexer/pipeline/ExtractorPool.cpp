// The extractor pool: how many threads may run, when one more is started, the hand-over of
// extraction commands, and their end at shutdown. Indexer thread.
#include "pipeline/ExtractorPool.h"

#include <malloc.h>

#include <climits>
#include <mxml.h>

#include "pipeline/ExtractorCount.h"
#include "core/IndexerEnv.h"
#include "core/IndexerPort.h"
#include "bedrock/CThread.h"
#include "bedrock/StMutexLocker.h"
#include "common/ExtractorProtocol.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"

namespace {

// A further thread starts only after no thread was idle for this long...
constexpr int64_t kStartDelayMicroseconds = 5000000;
// ...or at once while at least this many commands wait in the pipe for each thread started
// and fewer results than threads wait for the indexer thread.
constexpr int kBacklogPerThread = 2;
// The wait for the answer of a command that came without a usable one.
constexpr int kDefaultTimeoutSeconds = 300;

// glibc's allocator, in a process whose extractor threads allocate each document's text and
// words while the indexer thread frees them (the indexer program links jemalloc instead, see
// main/IndexerAllocator.cpp; tests and benchmarks that run the indexer in process use this). glibc raises its mmap threshold after the first
// large block is freed, so the texts of large files come from the heaps afterwards, and each
// thread's heap keeps the high-water mark of the largest documents it held at once. Fixed
// thresholds keep large blocks mapped (unmapped when freed) and give free heap tops back
// early; fewer heaps than threads bound what the heaps keep at all.
constexpr int kMmapThresholdBytes = 128 * 1024;
constexpr int kTrimThresholdBytes = 512 * 1024;
constexpr int kMallocArenas = 4;

void TuneAllocator() {
  static const bool sTuned = [] {
    ::mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
    ::mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
    ::mallopt(M_ARENA_MAX, kMallocArenas);
    return true;
  }();
  (void)sTuned;
}

}  // namespace

ExtractorPool::ExtractorPool(IndexerEnv& env, IndexerPort& port, Launch launch)
    : mEnv(env), mPort(port), mLaunch(launch) {}

int32_t ExtractorPool::ComputeMaxExtractors() const {
  return ExtractorCount::Choose(ExtractorCount::ReadPreference(), mLaunch.paramsCount,
                                mEnv.ProcessorCount());
}

int32_t ExtractorPool::MaxExtractors() const {
  return mMax > 0 ? mMax : ComputeMaxExtractors();
}

void ExtractorPool::Prepare() {
  TuneAllocator();
  mMax = ComputeMaxExtractors();
  mStarted = 0;
}

void ExtractorPool::StartAnExtractorIfNeeded() {
  if (mStopped) return;
  const int32_t available = ExtractorThread::sAvailableExtractors.load();
  const int32_t unprocessed = ExtractorThread::sUnprocessedExtractorResults.load();
  // Commands wait for the threads while the indexer thread keeps up with their results:
  // the threads are what holds the work back. This starts a thread at once, even while the
  // ones started last are still launching their helpers (they count as idle until then), so
  // that the helpers of an update start together rather than one launch after the other.
  const bool backlog = mStarted > 0 && mStarted < MaxExtractors() &&
                       mPipe.Count() >= kBacklogPerThread * mStarted && unprocessed < mStarted;
  if (!backlog) {
    if (available >= 2) {
      mNeedSince = 0;
      return;
    }
    if (available == 1) {
      if (unprocessed > 0) mNeedSince = 0;
      return;
    }
  }
  if (mStarted >= MaxExtractors()) return;

  const int64_t now = mEnv.MonotonicMicroseconds();
  const bool start = mStarted == 0 || backlog ||
                     (mNeedSince > 0 && now - mNeedSince > kStartDelayMicroseconds);
  if (!start) {
    if (mNeedSince == 0) mNeedSince = now;
    return;
  }

  ExtractorThread::sAvailableExtractors.fetch_add(1);
  ++mStarted;
  mNeedSince = 0;
  if (mStarter) {
    mStarter(mStarted);
    return;
  }
  auto info = std::make_unique<ExtractorThread::ThreadInfo>();
  auto* thread = new ExtractorThread(&info->thread, &info->mutex, mPort, mPipe, mLaunch.helperPath,
                                     mLaunch.indexPath, mStarted, mLaunch.keepProcessIdentity);
  try {
    thread->Start();
  } catch (...) {
    // Not started: the object is still ours, and nothing waits for it.
    delete thread;
    ExtractorThread::sAvailableExtractors.fetch_sub(1);
    mPort.LogException(HierarchicalException::FromCurrentException(),
                       "Indexer::StartAnExtractorIfNeeded");
    return;
  }
  mThreads.push_back(std::move(info));
}

void ExtractorPool::SendExtractCommand(const char* pathUtf8, int timeoutSeconds, long long size) {
  const std::string path = pathUtf8 ? pathUtf8 : "";
  if (mCommandSink) {
    mCommandSink(path, timeoutSeconds);
    return;
  }
  if (mStopped) return;
  XMLTree extract(mxmlNewElement(MXML_NO_PARENT, ExtractorProtocol::extract));
  XMLHelper::AddString(extract.get(), ExtractorProtocol::extractPath, path, true);
  StartAnExtractorIfNeeded();
  ExtractorThread::Command command;
  command.code = ExtractorThread::Command::kExtract;
  command.element = std::move(extract);
  command.timeoutSeconds = uint32_t(timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds);
  command.size = size < 0 ? LLONG_MAX : size;
  // The thread packs the file's stored texts as the open index compresses them.
  if (mLaunch.engine) command.textPacking = mLaunch.engine->TextPacking();
  try {
    // Stop commands (put at the back) stay behind every waiting file.
    mPipe.PutOrdered(std::move(command), [](const ExtractorThread::Command& a,
                                             const ExtractorThread::Command& b) {
      return b.code == ExtractorThread::Command::kExtract && a.size > b.size;
    });
  } catch (...) {
    // Aborted: the command's element goes with it.
  }
}

void ExtractorPool::ResultHandled() { ExtractorThread::sUnprocessedExtractorResults.fetch_sub(1); }

int32_t ExtractorPool::RunningThreads() {
  int32_t running = 0;
  for (auto& info : mThreads) {
    StMutexLocker lock(info->mutex);
    if (info->thread) ++running;
  }
  return running;
}

void ExtractorPool::Stop() {
  mStopped = true;
  if (mThreads.empty()) return;
  for (auto& info : mThreads) {
    StMutexLocker lock(info->mutex);
    if (info->thread) static_cast<ExtractorThread*>(info->thread)->RequestStop();
  }
  // The commands not taken go with the pipe's contents.
  mPipe.Abort();
  // Each thread ends its helper on the way out (a hung one after a short grace).
  while (RunningThreads() > 0) CThread::Sleep(0.01);
}
