// QuorvalShardSpill: when a shard writer spills the postings Xapian buffers for its shard.
//
// Inside a transaction Xapian keeps every new document's postings and positions in memory
// until it has taken in XAPIAN_FLUSH_THRESHOLD changes, whatever their size: a few large
// texts (a manual, a long change log: tens of thousands of distinct words each) held that way
// by every shard at once made the indexer's peak. The writer counts the distinct words it has
// handed Xapian since the last spill and spills early once they pass its share of a bound, by
// opening the shard's word list, which makes Xapian write its buffered postings into the
// shard's tables (still inside the transaction: nothing is committed, a cancel still drops
// them). That is about half of what a large document buffers; its positions stay until
// Xapian's own count spills them (Xapian 1.4 offers no other way inside a transaction).
// Documents of ordinary size leave the spilling to Xapian's count, as before.
// Writer thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>

class QuorvalShardSpill {
public:
  // Distinct words (counted per document) the shards of an index buffer at most, each its
  // share: about 10 MB of Xapian's maps in all.
  static constexpr size_t kIndexBufferedTerms = 24000;

  // One shard of `shards`; Xapian's own count read as Xapian reads it.
  explicit QuorvalShardSpill(size_t shards)
      : QuorvalShardSpill(shards, ReadXapianThreshold()) {}
  QuorvalShardSpill(size_t shards, size_t xapianThreshold)
      : mMaxTerms(kIndexBufferedTerms / std::max<size_t>(1, shards)),
        mXapianThreshold(xapianThreshold) {}

  // A document of `terms` distinct words written (or, with 0, a deletion); true when the
  // writer should spill now.
  bool Written(size_t terms) {
    // Xapian spilled by itself at its count (and starts counting from 0 again).
    if (++mChanges >= mXapianThreshold) {
      mChanges = 0;
      mTerms = 0;
      return false;
    }
    mTerms += terms;
    return mTerms > mMaxTerms;
  }
  // The writer has spilled: Xapian counts one change (the document lengths it keeps).
  void Spilled() {
    mChanges = 1;
    mTerms = 0;
  }
  // The transaction was committed: nothing is buffered.
  void Committed() {
    mChanges = 0;
    mTerms = 0;
  }

private:
  static size_t ReadXapianThreshold() {
    const char* value = std::getenv("XAPIAN_FLUSH_THRESHOLD");
    const long n = value ? std::atol(value) : 0;
    return n > 0 ? size_t(n) : 10000;
  }

  const size_t mMaxTerms;
  const size_t mXapianThreshold;
  size_t mChanges = 0, mTerms = 0;
};
