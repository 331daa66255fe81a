// TextStartMemo: what the first bytes of files were found to be (text or not), by the file's
// identity (device, inode, the time of its last status change to the nanosecond, size), so
// that the next walk of a tree does not read again the start of a file that cannot have
// changed: any write to a file moves its status change time.
//
// Owned by one thread (not safe for concurrent access). Bounded: past kMaxEntries files it
// starts over. Nothing here throws but std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "gleaners/FileSpecCachedInfo.h"

class TextStartMemo {
public:
  static constexpr size_t kMaxEntries = 100'000;

  // The verdict remembered for the file of `facts` read as `compressed` (inflated) or not;
  // nullopt when none is, or the file changed since.
  std::optional<bool> Find(const FileSpecCachedInfo::Facts& facts, bool compressed) const;
  void Remember(const FileSpecCachedInfo::Facts& facts, bool compressed, bool looksText);
  size_t Size() const { return mEntries.size(); }

private:
  struct Key {
    uint64_t device;
    uint64_t inode;
    bool compressed;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return std::hash<uint64_t>()(key.inode * 0x9E3779B97F4A7C15ULL ^ key.device) ^
             size_t(key.compressed);
    }
  };
  struct Verdict {
    int64_t changeNs;
    int64_t size;
    bool looksText;
  };
  static std::optional<Key> KeyOf(const FileSpecCachedInfo::Facts& facts, bool compressed);

  std::unordered_map<Key, Verdict, KeyHash> mEntries;
};
