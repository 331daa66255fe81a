#include "QuorvalShardCompaction.h"

#include "QuorvalShardLayout.h"

#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/CThread.h"
#include "bedrock/StMutexLocker.h"

#include <xapian.h>

#include <exception>
#include <memory>

namespace quorval_internal {

namespace {

// One shard's compaction and what its thread leaves: the slot outlives the thread.
struct Slot {
  CThread* thread = nullptr;  // guarded by mutex; cleared when the thread ends
  CMutex mutex;
  CSemaphore ended;
  std::exception_ptr error;
};

class CompactThread : public CThread {
public:
  CompactThread(Slot& slot, std::string from, std::string to, int flags)
      : CThread(&slot.thread, &slot.mutex, &slot.ended),
        mSlot(slot),
        mFrom(std::move(from)),
        mTo(std::move(to)),
        mFlags(flags) {
    SetName("QuorvalCompact");
  }

protected:
  void Run() override {
    try {
      Xapian::Database(mFrom).compact(mTo, mFlags);
    } catch (...) {
      mSlot.error = std::current_exception();
    }
  }

private:
  Slot& mSlot;
  const std::string mFrom, mTo;
  const int mFlags;
};

}  // namespace

void CompactShards(const std::vector<std::string>& shards, const std::string& targetFolder,
                   int flags) {
  std::vector<std::unique_ptr<Slot>> slots;
  for (size_t k = 0; k < shards.size(); ++k) {
    slots.push_back(std::make_unique<Slot>());
    Slot& slot = *slots.back();
    const std::string to = targetFolder + "/" + ShardLayout::ShardName(int(k));
    auto* thread = new CompactThread(slot, shards[k], to, flags);
    {
      StMutexLocker lock(slot.mutex);
      slot.thread = thread;
    }
    try {
      thread->Start();
    } catch (...) {
      // Not started: this shard is compacted here instead.
      {
        StMutexLocker lock(slot.mutex);
        slot.thread = nullptr;
      }
      delete thread;
      try {
        Xapian::Database(shards[k]).compact(to, flags);
      } catch (...) {
        slot.error = std::current_exception();
      }
      slot.ended.Post();
    }
  }
  for (auto& slot : slots) {
    slot->ended.Wait();
    StMutexLocker lock(slot->mutex);  // the thread posts while it still holds the mutex
  }
  for (auto& slot : slots)
    if (slot->error) std::rethrow_exception(slot->error);
}

}  // namespace quorval_internal
