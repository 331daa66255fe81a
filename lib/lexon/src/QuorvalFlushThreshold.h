// QuorvalFlushThreshold: how many changes Xapian buffers in each shard before it spills them
// into the shard's tables, chosen at each open of an index.
//
// Xapian keeps the changes of a transaction in memory until it spills them, by default every
// 10000 documents. Spilling every few dozen documents (still inside the transaction: nothing
// is committed) halves the memory of a content batch and saves about a sixth of its time, the
// maps of the pending postings staying small; a freshly built index is then about a fifth
// larger until compacted. Xapian counts per shard and the shards of an index buffer side by
// side, so the index's figure is shared among its shards: with 35 documents for each of five
// shards, the positions of 175 documents (a writer's own spill only writes the postings,
// QuorvalShardSpill.h) were more than half of the indexer's peak while building.
//
// An index that already holds documents mostly takes small updates, and there a spill is
// what costs: it rewrites a block of the position and posting tables for every distinct word
// it holds, scattered over a large index. 100 changed files of an index of 18,000 (a deletion
// and an addition each) spilled four or five times per shard at 8 changes, which doubled the
// writers' time until the files were searchable (0.6-0.9 s against 0.2-0.3 s at 24). So an
// empty index gets the building figure and one with documents three times as much; the cost
// is the memory of a large update of an existing index (positions of 24 documents per shard
// rather than 8).
//
// Xapian reads the figure only from the environment, when a database opens for writing. A
// value the user set is kept.
#pragma once

#include <cstddef>
#include <mutex>

namespace flushthreshold {

constexpr int kBuildingChangesPerIndex = 40;
constexpr int kUpdatingChangesPerIndex = 120;
constexpr int kMinChangesPerShard = 8;

// The figure for each of `shards` shards of an index holding documents or not.
int ChangesPerShard(bool indexHasDocuments, int shards);

// Holds the figure in the environment while the shards and their writers (whose spill
// counters mirror Xapian's, QuorvalShardSpill.h) open; two engines opening at once would mix
// their figures.
class OpenLock {
public:
  explicit OpenLock(std::unique_lock<std::mutex> lock) : mLock(std::move(lock)) {}
  OpenLock(OpenLock&&) = default;
  ~OpenLock();

private:
  std::unique_lock<std::mutex> mLock;
};

// Puts the figure for the shards about to open in the environment, until the lock goes.
OpenLock SetForOpen(bool indexHasDocuments, int shards);

}  // namespace flushthreshold
