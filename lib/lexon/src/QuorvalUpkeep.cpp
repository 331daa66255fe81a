// Quorval: commit, compaction and dictionary export.
#include "QuorvalInternal.h"
#include "QuorvalShardCompaction.h"
#include "QuorvalShardLayout.h"
#include "QuorvalUpkeepSteps.h"

#include "toolbelt/HierarchicalException.h"

#include <zdict.h>

#include <fcntl.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace quorval_internal;
namespace fs = std::filesystem;

namespace {

// Exchanges two folders in one step where the file system can; else two renames, which an
// interrupted run leaves repairable (see RepairInterruptedSwap at open).
void SwapFolders(const std::string& current, const std::string& replacement) {
  // On success the former index sits under the replacement's name, so that is the folder to
  // remove. Any failure falls through to the two renames.
  if (renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, current.c_str(), RENAME_EXCHANGE) == 0) {
    std::error_code ec;
    fs::remove_all(replacement, ec);
    return;
  }
  std::string old = current + ".old";
  if (std::rename(current.c_str(), old.c_str()) != 0 ||
      std::rename(replacement.c_str(), current.c_str()) != 0) {
    // Read before the file system calls below can change it. If only the second rename failed,
    // nothing is left at current, so the old folder moves back.
    int err = errno;
    std::error_code ec;
    if (!fs::exists(current, ec)) fs::rename(old, current, ec);
    Fail(Quorval::kErrIO, kWhenCompact, "cannot swap in the compacted index", err);
  }
  std::error_code ec;
  fs::remove_all(old, ec);
}

// Bytes an unprivileged process may still use, or -1 when the query fails. Callers take -1 as
// unknown and go ahead instead of refusing.
int64_t FreeBytes(const std::string& path) {
  struct statvfs s;
  if (statvfs(path.c_str(), &s) != 0) return -1;
  return int64_t(s.f_bavail) * int64_t(s.f_frsize);
}

}  // namespace

void Quorval::Commit(bool) {
  Impl& m = *mImpl;
  try {
    m.CommitNow();
  } catch (...) {
    m.Rethrow(kWhenCommit, true);
  }
}

void Quorval::Compact() {
  Impl& m = *mImpl;
  // The archive thread reads the folder that the compaction replaces.
  mArchives.WaitForArchive();
  // The compaction opens the index by its path and so reads only committed data; what is still
  // pending must be committed first.
  try {
    m.CommitNow();
  } catch (...) {
    m.Rethrow(kWhenCompact, true);
  }
  std::string target = m.indexPath + ".compact";
  std::error_code ec;
  fs::remove_all(target, ec);
  int64_t free = FreeBytes(m.packagePath);
  // With an index of 500 bytes and 300 free, 200 are missing and the compaction is refused. Old
  // and new index exist side by side until the swap, so the whole index size is asked for.
  m.missingForCompact = free >= 0 && free < m.indexSize ? m.indexSize - free : 0;
  if (m.missingForCompact > 0) {
    m.compactStatus = QuorvalStatistics::kFailed;
    Fail(kErrDiskFull, kWhenCompact,
         "compaction needs " + std::to_string(m.missingForCompact) + " more bytes", ENOSPC);
  }
  m.compactStatus = QuorvalStatistics::kRunning;
  try {
    // Shard by shard (side by side): a combined database compacts into one, and the shards
    // keep their own document numbers.
    const std::vector<std::string> shards = ShardLayout::ShardPaths(m.indexPath);
    const int flags = Xapian::DBCOMPACT_NO_RENUMBER | Xapian::DB_BACKEND_GLASS;
    // Without a stub the index folder is itself the one shard. Otherwise each shard is compacted
    // below target, and the stub is written last to join them.
    if (shards.size() == 1 && shards[0] == m.indexPath) {
      Xapian::Database(m.indexPath).compact(target, flags);
    } else {
      fs::create_directories(target);
      CompactShards(shards, target, flags);
      ShardLayout::WriteStub(target, int(shards.size()));
    }
  } catch (...) {
    // The live index has not been touched yet, so dropping the partial copy is all the cleanup
    // needed.
    fs::remove_all(target, ec);
    m.compactStatus = QuorvalStatistics::kFailed;
    m.Rethrow(kWhenCompact, false);
  }
  for (const auto& entry : fs::recursive_directory_iterator(target, ec))
    if (entry.is_regular_file(ec)) m.temporarySize += int64_t(entry.file_size(ec));
  try {
    // Writers stop and the handle is closed and released before the folders change places; an open
    // handle would go on using the files of the old index. Only then is the new folder opened.
    m.StopWriters();
    m.db->close();
    m.ReleaseDatabase();
    SwapFolders(m.indexPath, target);
    m.OpenDatabase(false);
    // What CompactIfDue measures the growth from.
    m.db->set_metadata(kMetaCompactedAt, std::to_string(m.lastID));
    // The mark above was set on the reopened, compacted index and needs a commit of its own to
    // last.
    m.CommitNow();
    m.MeasureIndexSize();
    m.CountDistinctWords();
    m.compactStatus = QuorvalStatistics::kDone;
    m.temporarySize = 0;
  } catch (...) {
    m.compactStatus = QuorvalStatistics::kFailed;
    m.temporarySize = 0;
    // Failing between release and reopening leaves no database, so whatever now stands at the
    // index path is opened. A second failure is swallowed, and the first one is reported below.
    if (!m.db) {
      try {
        m.OpenDatabase(false);
      } catch (...) {
      }
    }
    m.Rethrow(kWhenCompact, false);
  }
}

bool Quorval::CompactIfDue() {
  Impl& m = *mImpl;
  if (!m.automaticCompaction) return false;
  uint64_t compactedAt = 0, live = 0;
  try {
    Xapian::WritableDatabase& db = m.Db();
    compactedAt = std::strtoull(db.get_metadata(kMetaCompactedAt).c_str(), nullptr, 10);
    live = db.get_doccount();
  } catch (...) {
    m.Rethrow(kWhenCompact, false);
  }
  // Document numbers given out since the last compaction, later deleted ones included. A missing
  // mark reads as 0, so all numbers count; the comparison keeps the unsigned subtraction from
  // wrapping.
  const uint64_t added = m.lastID > compactedAt ? m.lastID - compactedAt : 0;
  // Due once the additions reach half the live documents: with 1000 live and the mark at 5000, a
  // last number of 5499 is too early and 5500 is enough.
  if (live == 0 || added * 2 < live) return false;
  m.MeasureIndexSize();
  const int64_t free = FreeBytes(m.packagePath);
  if (free >= 0 && free < m.indexSize) return false;  // no room now: a later update tries again
  Compact();
  return true;
}

bool Quorval::DictionaryExportPossible() {
  const Impl& m = *mImpl;
  // A dictionary is made of pieces of the stored texts: a sealed index exports none.
  return m.db && m.storeContents && !m.cipher.On() && m.live >= 10 && m.storedContents > 0;
}

bool Quorval::ExportContentDictionary(int32_t sampleCount, int32_t percent, void* out,
                                      int64_t* length) {
  Impl& m = *mImpl;
  if (!out || !length || *length <= 0 || sampleCount <= 0 || !DictionaryExportPossible()) return false;
  constexpr size_t kMaxSampleBytes = 64 << 10;
  constexpr size_t kMaxTotalBytes = 16 << 20;
  try {
    Xapian::WritableDatabase& db = m.Db();
    m.FlushPending();
    // Spreads the samples over the index: 1000 live documents and 300 samples give step 3, so
    // documents 0, 3, 6 and so on are looked at. More samples than documents give step 1.
    int64_t step = std::max<int64_t>(1, m.live / sampleCount);
    std::string samples, utf8;
    std::vector<size_t> sizes;
    int64_t index = 0;
    // In Xapian the empty term's posting list runs through every document.
    for (Xapian::PostingIterator it = db.postlist_begin(""); it != db.postlist_end("");
         ++it, ++index) {
      if (index % step != 0) continue;
      if (int32_t(sizes.size()) >= sampleCount || samples.size() >= kMaxTotalBytes) break;
      if (!m.codec.DecodeField(db.get_document(*it).get_data(), kContent, utf8) || utf8.size() < 8)
        continue;
      // The cut may split a UTF-8 character, which does not matter to a trainer that works on
      // bytes.
      utf8.resize(std::min(utf8.size(), kMaxSampleBytes));
      samples += utf8;
      // The trainer finds the borders in the joined samples by these sizes alone, so both must
      // grow together.
      sizes.push_back(utf8.size());
    }
    if (sizes.size() < 8) return false;
    // On entry *length is the size of out: 100000 at 50 percent allows a dictionary of 50000
    // bytes. It is overwritten only on success.
    size_t capacity = size_t(*length) * size_t(std::clamp(percent, 1, 100)) / 100;
    size_t n = ZDICT_trainFromBuffer(out, capacity, samples.data(), sizes.data(), unsigned(sizes.size()));
    if (ZDICT_isError(n)) return false;
    *length = int64_t(n);
    return true;
  } catch (...) {
    m.Rethrow(kWhenDictionary, false);
  }
}
