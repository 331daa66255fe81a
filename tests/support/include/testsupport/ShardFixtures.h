// A sharded index as a commit cut short between its shards leaves it: shard 1 finished the
// commit, shard 0 never did. For the tests of the engine's and the indexer's recovery.
#pragma once

#include <xapian.h>

#include <string>

namespace testsupport {

// Adds to shard 1 of `indexFolder` a document holding the one word `word` and commits it
// with the number of the next commit, one beyond shard 0's (a shard that later commits left
// alone lags behind shard 0): shard 0's counters never hear of it. False when shard 0 has no
// commit number (not a sharded index of the engine).
inline bool CommitInShardOneOnly(const std::string& indexFolder, const std::string& word) {
  const std::string commit =
      Xapian::Database(indexFolder + "/shard0").get_metadata("qv.shardcommit");
  if (commit.empty()) return false;
  Xapian::WritableDatabase shard1(indexFolder + "/shard1", Xapian::DB_OPEN);
  Xapian::Document ghost;
  ghost.add_term(word);
  shard1.replace_document(shard1.get_lastdocid() + 1, ghost);
  shard1.set_metadata("qv.shardcommit", std::to_string(std::stoull(commit) + 1));
  shard1.commit();
  return true;
}

}  // namespace testsupport
