// A sharded index as a commit cut short between its shards leaves it: shard 1 finished the
// commit, shard 0 never did. For the tests of the engine's and the indexer's recovery.
#pragma once

#include <xapian.h>

#include <string>

namespace testsupport {

// Adds to shard 1 of `indexFolder` a document holding the one word `word` and commits it
// with a commit number one beyond the shard's own: shard 0's counters never hear of it.
// False when the shard has no commit number (not a sharded index of the engine).
inline bool CommitInShardOneOnly(const std::string& indexFolder, const std::string& word) {
  Xapian::WritableDatabase shard1(indexFolder + "/shard1", Xapian::DB_OPEN);
  const std::string commit = shard1.get_metadata("qv.shardcommit");
  if (commit.empty()) return false;
  Xapian::Document ghost;
  ghost.add_term(word);
  shard1.replace_document(shard1.get_lastdocid() + 1, ghost);
  shard1.set_metadata("qv.shardcommit", std::to_string(std::stoull(commit) + 1));
  shard1.commit();
  return true;
}

}  // namespace testsupport
