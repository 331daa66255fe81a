/*
 * Each text is copied into a shared-memory block of its own, and the block's name, size and time
 * are queued oldest first, so pruning looks only at the front of the queue. It runs before the new
 * block is made.
 */
#include "SharedContentStore.h"

#include <cstring>

#include "bedrock/CDateTimeServices.h"
#include "bedrock/CSharedMemory.h"

namespace {
int64_t NowSeconds() {
  return CDateTimeServices::GetDateTimeServices().GetMonotonicMicroTime() / 1000000;
}
}  // namespace

SharedContentStore::SharedContentStore() = default;

SharedContentStore::~SharedContentStore() {
  for (const Held& held : mHeld) CSharedMemory::Unlink(held.name);
}

void SharedContentStore::Prune(size_t incoming) {
  const int64_t now = NowSeconds();
  while (!mHeld.empty()) {
    const Held& oldest = mHeld.front();
    // Age and count must both be reached: with 8 held and the oldest 301 seconds old it goes,
    // while 20 recent ones all stay.
    const bool tooMany = mHeld.size() >= kKeepNewest && now - oldest.created > kKeepSeconds;
    // A text larger than the limit empties the queue and is still stored.
    const bool tooBig = mHeldBytes + incoming > kMaxHeldBytes;
    if (!tooMany && !tooBig) break;
    mHeldBytes -= oldest.size;
    CSharedMemory::Unlink(oldest.name);
    mHeld.pop_front();
  }
}

std::string SharedContentStore::Put(const std::u16string& text) {
  if (text.empty()) return {};
  const size_t bytes = text.size() * sizeof(char16_t);
  Prune(bytes);
  const std::string name = CSharedMemory::MakeUniqueName("QuorvalExtractorContent");
  {
    CSharedMemory block;
    block.Create(name, bytes);
    std::memcpy(block.GetAddress(), text.data(), bytes);
    // The mapping goes with `block`; the name keeps the bytes for the indexer.
  }
  mHeldBytes += bytes;
  mHeld.push_back({name, bytes, NowSeconds()});
  return name;
}
