// QuorvalShardLayout: where the shards of an index live.
//
// An index made by this build is a Xapian stub folder: its file "XAPIANDB" names the glass
// databases "shard0", "shard1", ... inside the folder. Their documents interleave as in any
// combined Xapian database: the document of ID g lives in shard (g - 1) % N as the shard's
// document (g - 1) / N + 1. Everything that handles the index folder as a whole (copies,
// renames, removal, measuring) takes the shards along. An index made before is one glass
// database in the folder itself: one shard.
#pragma once

#include <xapian.h>

#include <string>
#include <vector>

namespace quorval_internal {

struct ShardLayout {
  // The databases of an index folder in shard order: the folder itself for a one-database
  // index, the stub's shards for a sharded one, none when the folder holds no index.
  static std::vector<std::string> ShardPaths(const std::string& folder);
  // True when the folder is missing or holds nothing: a new index goes there.
  static bool IsFresh(const std::string& folder);
  // Makes a new index of `count` empty shards in `folder` (missing or empty); the stub is
  // written last, so that an interrupted creation leaves no index that looks complete.
  static void Create(const std::string& folder, int count);
  // Writes the stub naming `count` shards into `folder` (whose shards exist).
  static void WriteStub(const std::string& folder, int count);
  static std::string ShardName(int shard) { return "shard" + std::to_string(shard); }

  static Xapian::docid ShardOf(Xapian::docid id, size_t count) {
    return Xapian::docid((id - 1) % count);
  }
  static Xapian::docid LocalID(Xapian::docid id, size_t count) {
    return Xapian::docid((id - 1) / count + 1);
  }
  static Xapian::docid GlobalID(Xapian::docid local, size_t shard, size_t count) {
    return Xapian::docid((local - 1) * count + shard + 1);
  }
};

}  // namespace quorval_internal
