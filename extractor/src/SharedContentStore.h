// SharedContentStore: the named shared-memory blocks in which the helper hands extracted
// texts to the indexer (UTF-16 code units in machine order, no terminator).
//
// The indexer reads a block when its indexer thread handles the result, which may be after
// the helper has been sent further commands; so a block is kept for a while after its result
// went out. Blocks are removed oldest first, once more than kKeepNewest are held and a block
// is older than kKeepSeconds, or when the held bytes pass kMaxHeldBytes; every block is
// removed when the store goes (the helper ends when its indexer goes).
//
// Owned by the session thread; not safe for concurrent access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class SharedContentStore {
public:
  static constexpr size_t kKeepNewest = 8;
  static constexpr int64_t kKeepSeconds = 300;
  static constexpr size_t kMaxHeldBytes = size_t(512) << 20;

  SharedContentStore();
  ~SharedContentStore();
  SharedContentStore(const SharedContentStore&) = delete;
  SharedContentStore& operator=(const SharedContentStore&) = delete;

  // Makes a new block holding `text` and returns its name; "" for an empty text (no block).
  // Throws the ("ShMm", …) HierarchicalException of making the block.
  std::string Put(const std::u16string& text);
  size_t HeldCount() const { return mHeld.size(); }

private:
  struct Held {
    std::string name;
    size_t size;
    int64_t created;  // seconds of the monotonic clock
  };
  void Prune(size_t incoming);

  std::deque<Held> mHeld;
  size_t mHeldBytes = 0;
};
