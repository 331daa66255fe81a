// QuorvalPathDirectory: the documents of the open index by path term hash.
#include "QuorvalPathDirectory.h"

#include <algorithm>

void QuorvalPathDirectory::Reset(bool complete) {
  // The emptied map's blocks go back to the pool as the temporary goes; then the pool frees
  // them all.
  std::pmr::unordered_multimap<uint64_t, Xapian::docid>(&mPool).swap(mEntries);
  mPool.release();
  mComplete = complete;
  mTooLarge = false;
}

void QuorvalPathDirectory::Note(uint64_t hash, Xapian::docid id) {
  if (!mComplete) return;
  auto [from, to] = mEntries.equal_range(hash);
  for (auto it = from; it != to; ++it)
    if (it->second == id) return;
  if (mEntries.size() >= kMaxEntries) {  // a very large index: its paths are looked up
    Reset(false);
    mTooLarge = true;
    return;
  }
  mEntries.emplace(hash, id);
}

void QuorvalPathDirectory::Candidates(uint64_t hash, std::vector<Xapian::docid>& ids) const {
  ids.clear();
  auto [from, to] = mEntries.equal_range(hash);
  for (auto it = from; it != to; ++it) ids.push_back(it->second);
  std::sort(ids.begin(), ids.end());
}

void QuorvalPathDirectory::Forget(uint64_t hash, Xapian::docid id) {
  auto [from, to] = mEntries.equal_range(hash);
  for (auto it = from; it != to; ++it) {
    if (it->second == id) {
      mEntries.erase(it);
      return;
    }
  }
}
