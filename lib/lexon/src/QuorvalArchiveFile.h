// QuorvalArchiveFile: the one-file archive of an index.
//
// The archive of a one-database index is that database compacted into Xapian's single-file
// form. The archive of a sharded index holds the shards' single files one after another
// (each at a multiple of kShardAlignment), followed by a trailer: the shards' offsets
// (8 bytes each, little endian), their count (4 bytes) and the mark "QVSHARDS". Shard 0
// starts the file, so that what reads an archive as one database still finds shard 0 there.
#pragma once

#include <xapian.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorval_internal {

struct ArchiveFile {
  static constexpr int64_t kShardAlignment = 8192;

  // Compacts the committed index of `shardPaths` (ShardLayout::ShardPaths) into a new file
  // at `path` (made 0600), reporting each table to `compactor`. Throws Xapian's errors;
  // Xapian::DatabaseModifiedError when the shards were read at different commits (the
  // writer committed meanwhile: try again).
  static void Write(const std::vector<std::string>& shardPaths, const std::string& path,
                    Xapian::Compactor& compactor);
  // Where the shards of an archive start: {0} for an archive of one database.
  static std::vector<int64_t> ShardOffsets(const std::string& path);
  // The database of the archive that starts at `offset`. Throws Xapian's errors.
  static Xapian::Database OpenShard(const std::string& path, int64_t offset);
};

}  // namespace quorval_internal
