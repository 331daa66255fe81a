// The indexer's side of the extractor threads: how many may run, when one more is started,
// the hand-over of extraction commands, and their end at shutdown. Indexer thread.
#include <mxml.h>

#include "ExtractorCount.h"
#include "ExtractorThread.h"
#include "Indexer.h"
#include "bedrock/CDateTimeServices.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "common/ExtractorProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"

namespace {

// A further thread starts only after no thread was idle for this long.
constexpr int64_t kStartDelayMicroseconds = 5000000;
// The wait for the answer of a command that came without a usable one.
constexpr int kDefaultTimeoutSeconds = 300;

}  // namespace

int32_t Indexer::ComputeMaxExtractors() const {
  int processors = mProcessorCountForTest;
  if (processors <= 0) {
    int physical = 0;
    CProcessServices::GetProcessServices().GetProcessorCounts(&physical, &processors);
  }
  return ExtractorCount::Choose(ExtractorCount::ReadPreference(), mLaunch.ExtractorCount, processors);
}

void Indexer::PrepareExtractors() {
  mMaxExtractors = ComputeMaxExtractors();
  mStartedExtractors = 0;
}

void Indexer::StartAnExtractorIfNeeded() {
  if (mExtractorsStopped) return;
  const int32_t available = ExtractorThread::sAvailableExtractors.load();
  const int32_t unprocessed = ExtractorThread::sUnprocessedExtractorResults.load();
  if (available >= 2) {
    mExtractorNeedSince = 0;
    return;
  }
  if (available == 1) {
    if (unprocessed > 0) mExtractorNeedSince = 0;
    return;
  }
  if (mStartedExtractors >= MaxExtractors()) return;

  const int64_t now = mExtractorClockForTest
                          ? mExtractorClockForTest()
                          : CDateTimeServices::GetDateTimeServices().GetMonotonicMicroTime();
  const bool start = mStartedExtractors == 0 ||
                     (mExtractorNeedSince > 0 && now - mExtractorNeedSince > kStartDelayMicroseconds);
  if (!start) {
    if (mExtractorNeedSince == 0) mExtractorNeedSince = now;
    return;
  }

  ExtractorThread::sAvailableExtractors.fetch_add(1);
  ++mStartedExtractors;
  mExtractorNeedSince = 0;
  if (mExtractorStarterForTest) {
    mExtractorStarterForTest(mStartedExtractors);
    return;
  }
  auto info = std::make_unique<ExtractorThread::ThreadInfo>();
  auto* thread = new ExtractorThread(&info->thread, &info->mutex, this, mExtractorPath,
                                     mLaunch.IndexPath, mStartedExtractors, mKeepProcessIdentity);
  try {
    thread->Start();
  } catch (...) {
    // Not started: the object is still ours, and nothing waits for it.
    delete thread;
    ExtractorThread::sAvailableExtractors.fetch_sub(1);
    LogException(HierarchicalException::FromCurrentException(), "Indexer::StartAnExtractorIfNeeded");
    return;
  }
  mExtractorThreads.push_back(std::move(info));
}

void Indexer::SendExtractCommand(const char* pathUtf8, int timeoutSeconds) {
  const std::string path = pathUtf8 ? pathUtf8 : "";
  if (mExtractCommandSinkForTest) {
    mExtractCommandSinkForTest(path, timeoutSeconds);
    return;
  }
  if (mExtractorsStopped) return;
  mxml_node_t* extract = mxmlNewElement(MXML_NO_PARENT, ExtractorProtocol::extract);
  XMLHelper::AddString(extract, ExtractorProtocol::extractPath, path, true);
  StartAnExtractorIfNeeded();
  ExtractorThread::Command command;
  command.code = ExtractorThread::Command::kExtract;
  command.element = extract;
  command.timeoutSeconds = uint32_t(timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds);
  try {
    mExtractionPipe.Put(command);
  } catch (...) {
    mxmlDelete(extract);
  }
}

void Indexer::ExtractorResultHandled() { ExtractorThread::sUnprocessedExtractorResults.fetch_sub(1); }

int32_t Indexer::RunningExtractorThreads() {
  int32_t running = 0;
  for (auto& info : mExtractorThreads) {
    StMutexLocker lock(info->mutex);
    if (info->thread) ++running;
  }
  return running;
}

void Indexer::StopExtractors() {
  mExtractorsStopped = true;
  if (mExtractorThreads.empty()) return;
  for (auto& info : mExtractorThreads) {
    StMutexLocker lock(info->mutex);
    if (info->thread) static_cast<ExtractorThread*>(info->thread)->RequestStop();
  }
  // The commands not taken own their elements; the pipe only holds them.
  ExtractorThread::Command command;
  try {
    while (mExtractionPipe.TimedGet(&command, 0)) {
      if (command.element) mxmlDelete(command.element);
    }
  } catch (...) {
    // Already aborted: nothing is left in it.
  }
  mExtractionPipe.Abort();
  // Each thread ends its helper on the way out (a hung one after a short grace).
  while (RunningExtractorThreads() > 0) CThread::Sleep(0.01);
}
