// IndexerDocDataCallbacks: the record comparator and swapper the indexer hands to the engine
// when it opens an index. It knows the open index's format version (set after the open, since
// the engine reports it) and the prefix-match flag that the lookup of the documents below a
// folder turns on for its duration.
//
// Owned by the Indexer; lives as long as the engine that borrows it. Indexer thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lexon/QuorvalCallbacks.h"

class IndexerDocDataCallbacks : public QuorvalDocDataComparator, public QuorvalDocDataSwapper {
public:
  void SetVersion(int32_t major, int32_t minor) {
    mMajor = major;
    mMinor = minor;
  }
  int32_t Major() const { return mMajor; }
  int32_t Minor() const { return mMinor; }
  void SetPrefixMatch(bool on) { mPrefixMatch = on; }
  bool PrefixMatch() const { return mPrefixMatch; }

  int CompareDocData(Quorval* engine, void* record1, int size1, void* record2,
                     int size2) override;
  void SwapDocData(Quorval* engine, void* record, long long size) override;

  // ids and paths are parallel: each id whose live document no longer has the path beside it
  // is replaced by the id of the live document at that path, or -1. Throws what the engine
  // throws (kErrNotOpen).
  void GetUpdatedDocIDs(Quorval* engine, std::vector<int>& ids,
                        const std::vector<std::string>& paths);

private:
  int32_t mMajor = 3;
  int32_t mMinor = 0;
  bool mPrefixMatch = false;
};
