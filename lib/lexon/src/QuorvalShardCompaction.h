// QuorvalShardCompaction: the compaction of a sharded index, its shards side by side, one
// thread each: the shards are independent databases, and compacting them one after another
// left every core but one idle for the seconds a freshly built index takes.
//
// Used by the engine's thread only (Quorval::Compact); returns once every shard is done.
#pragma once

#include <string>
#include <vector>

namespace quorval_internal {

// Compacts each database of `shards` into `targetFolder`/shard<k> with the given Xapian
// flags. Throws the first failure (after every thread has ended), as Xapian threw it.
void CompactShards(const std::vector<std::string>& shards, const std::string& targetFolder,
                   int flags);

}  // namespace quorval_internal
