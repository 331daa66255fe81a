// QuorvalPathDirectory: the documents of the open index by path, in memory: for the hash of
// each path term, the IDs of the documents that were given it. While it is complete (every
// live document's path is in it), finding a document by its path reads nothing of the
// database for a path the index does not hold, and only the records of the documents named
// for one it holds, instead of the path term's posting list in every shard (an update
// compares every file it walks; that look-up repeated in each shard was most of its time).
//
// An entry may outlive its document (a removal or a new path does not take it out): the
// caller checks each candidate's record and forgets the ones that are not the path's any
// more. Two paths may share a hash; their candidates are told apart by their records too.
// Bounded: past kMaxEntries it stops being complete and lets its memory go, and the caller
// looks paths up in the database again.
//
// Owned by the engine; engine's thread only.
#pragma once

#include <xapian.h>

#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <unordered_map>
#include <vector>

class QuorvalPathDirectory {
public:
  // About 16 MB of entries.
  static constexpr size_t kMaxEntries = size_t(1) << 19;

  // The hash a path term is kept under.
  static uint64_t Hash(std::string_view pathTerm) {
    return std::hash<std::string_view>()(pathTerm);
  }

  // Empties the directory; `complete`: the index holds no document (a new or emptied index),
  // so that the paths given from now on are all of them. Either way it may be filled again.
  void Reset(bool complete);
  bool IsComplete() const { return mComplete; }
  // False once the directory went past its bound, until the next Reset: filling it again
  // would only go past it again.
  bool MayFill() const { return !mTooLarge; }
  // Makes the directory complete from every document's path; false, leaving it incomplete
  // (and MayFill false), when `documents` (the live count) or the paths given are past the
  // bound. `forEachPath` calls its argument with (path term hash, document ID) for every
  // document that has a record.
  template <class ForEachPath>
  bool Fill(int64_t documents, ForEachPath&& forEachPath) {
    Reset(false);
    if (documents < 0 || size_t(documents) > kMaxEntries) {
      mTooLarge = true;
      return false;
    }
    mComplete = true;
    forEachPath([this](uint64_t hash, Xapian::docid id) { Note(hash, id); });
    return mComplete;
  }

  // Document `id` was given the path term of `hash`. Nothing while incomplete.
  void Note(uint64_t hash, Xapian::docid id);
  // The documents given the path term of `hash`, in ascending order (empty: surely none,
  // when complete).
  void Candidates(uint64_t hash, std::vector<Xapian::docid>& ids) const;
  // Document `id` no longer has the path term of `hash`.
  void Forget(uint64_t hash, Xapian::docid id);

private:
  bool mComplete = false;
  bool mTooLarge = false;
  // The entries come from a pool of their own: added one at a time among the passing blocks
  // of adding a document, as single heap blocks they would stay scattered through the
  // thread's heap after those go, and leave it in thousands of holes that every later
  // allocation there, and every trim after a search, has to walk.
  std::pmr::unsynchronized_pool_resource mPool;  // before the map: it outlives it
  std::pmr::unordered_multimap<uint64_t, Xapian::docid> mEntries{&mPool};
};
