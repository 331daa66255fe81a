// A sharded index as a commit cut short between its steps leaves it: shard 1 finished the
// commit, or shard 0 wrote its documents, and shard 0's counters never followed. For the tests
// of the engine's and the indexer's recovery.
#pragma once

#include <xapian.h>

#include <string>

namespace testsupport {

// Adds to shard 1 of `indexFolder` a document holding the one word `word` and commits it
// with the number of the next commit, one beyond shard 0's (a shard that later commits left
// alone lags behind shard 0): shard 0's counters never hear of it. False when shard 0 has no
// commit number (not a sharded index of the engine).
inline bool CommitInShardOnly(const std::string& indexFolder, int shard, const std::string& word) {
  const std::string commit =
      Xapian::Database(indexFolder + "/shard0").get_metadata("qv.shardcommit");
  if (commit.empty()) return false;
  Xapian::WritableDatabase written(indexFolder + "/shard" + std::to_string(shard), Xapian::DB_OPEN);
  Xapian::Document ghost;
  ghost.add_term(word);
  written.replace_document(written.get_lastdocid() + 1, ghost);
  // Shard 0 writes its documents under the last commit's number and counters; the others
  // under the next number.
  if (shard != 0) written.set_metadata("qv.shardcommit", std::to_string(std::stoull(commit) + 1));
  written.commit();
  return true;
}
inline bool CommitInShardOneOnly(const std::string& indexFolder, const std::string& word) {
  return CommitInShardOnly(indexFolder, 1, word);
}

}  // namespace testsupport
