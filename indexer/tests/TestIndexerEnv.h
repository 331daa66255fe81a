// TestIndexerEnv: an indexer environment a test sets. Each answer is the machine's until the
// test fixes it, with a value or with a function that is called at every question (so that a
// test can count the questions or change the answer as it goes). Declare it before the
// Indexer that takes it: the environment must outlive the Indexer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/IndexerEnv.h"

class TestIndexerEnv : public IndexerEnv {
public:
  // Wall-clock seconds.
  void SetNow(int64_t seconds) {
    mNow = [seconds] { return seconds; };
  }
  void SetNow(std::function<int64_t()> now) { mNow = std::move(now); }
  // Monotonic microseconds.
  void SetMonotonicMicroseconds(int64_t microseconds) {
    mMonotonic = [microseconds] { return microseconds; };
  }
  void SetMonotonicMicroseconds(std::function<int64_t()> clock) { mMonotonic = std::move(clock); }
  // Free bytes of every volume.
  void SetFreeBytes(uint64_t bytes) {
    mFreeBytes = [bytes] { return bytes; };
  }
  void SetFreeBytes(std::function<uint64_t()> freeBytes) { mFreeBytes = std::move(freeBytes); }
  // Logical processors; 0 gives the machine's count back.
  void SetProcessorCount(int processors) { mProcessors = processors; }

  // The volume of the last free-space question ("" before the first).
  const std::string& LastFreeBytesPath() const { return mLastFreeBytesPath; }

  int64_t Now() override { return mNow ? mNow() : IndexerEnv::Now(); }
  int64_t MonotonicMicroseconds() override {
    return mMonotonic ? mMonotonic() : IndexerEnv::MonotonicMicroseconds();
  }
  uint64_t FreeBytes(const std::string& path) override {
    mLastFreeBytesPath = path;
    return mFreeBytes ? mFreeBytes() : IndexerEnv::FreeBytes(path);
  }
  int ProcessorCount() override {
    return mProcessors > 0 ? mProcessors : IndexerEnv::ProcessorCount();
  }

private:
  std::function<int64_t()> mNow;
  std::function<int64_t()> mMonotonic;
  std::function<uint64_t()> mFreeBytes;
  int mProcessors = 0;
  std::string mLastFreeBytesPath;
};
