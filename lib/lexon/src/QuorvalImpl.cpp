// Quorval::Impl: the helpers the engine's operations share (database access, records, key
// terms, counters, commit and recovery).
#include "QuorvalInternal.h"
#include "QuorvalFlushThreshold.h"
#include "QuorvalShardLayout.h"

#include "toolbelt/HierarchicalException.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <thread>

using namespace quorval_internal;

namespace {

bool IsDiskFull(const Xapian::Error& e) {
  const char* text = e.get_error_string();
  if (text && (std::strcmp(text, std::strerror(ENOSPC)) == 0 ||
               std::strcmp(text, std::strerror(EDQUOT)) == 0))
    return true;
  return e.get_msg().find("No space left") != std::string::npos;
}


// Gathered removals are deleted at the latest when this many wait.
constexpr size_t kMaxDeferredRemovals = 10000;

int64_t MetaNumber(const Xapian::Database& db, const char* key) {
  std::string v = db.get_metadata(key);
  return v.empty() ? 0 : std::strtoll(v.c_str(), nullptr, 10);
}

}  // namespace

void Quorval::Impl::RequireOpen() const {
  if (!db) throw HierarchicalException(kErrorClass, kErrNotOpen, 0, 0, "no index is open");
}

Xapian::WritableDatabase& Quorval::Impl::RawDb() {
  RequireOpen();
  Quiesce();
  return *db;
}

Xapian::WritableDatabase& Quorval::Impl::Db() {
  RequireOpen();
  if (!removed.empty()) ApplyRemovals();
  return RawDb();
}

Xapian::WritableDatabase& Quorval::Impl::ReadDb() {
  if (parkedReaders == 0) return Db();
  RequireOpen();
  ThrowWriterFailure();
  CountProbes(false);
  return *db;
}

Xapian::WritableDatabase& Quorval::Impl::DbToRead(Xapian::docid id) {
  if (parkedReaders > 0 && !writers.empty()) {
    const size_t count = writers.size();
    if (!writers[ShardLayout::ShardOf(id, count)]->WriteQueued(ShardLayout::LocalID(id, count)))
      return ReadDb();
  }
  return RawDb();
}

void Quorval::Impl::FlushPendingForSearch() {
  if (parkedReaders == 0) return FlushPending();
  RequireOpen();
  QueuePending();
}

void Quorval::Impl::ParkWriters() {
  if (parkedReaders++ > 0 || !db) return;
  for (const auto& writer : writers) writer->Park();
  const size_t count = writers.size();
  for (size_t k = 0; k < count; ++k)
    for (Xapian::docid local : writers[k]->QueuedDeletions())
      parkedDeletions.insert(ShardLayout::GlobalID(local, k, count));
}

void Quorval::Impl::UnparkWriters() {
  if (parkedReaders == 0 || --parkedReaders > 0) return;
  parkedDeletions.clear();
  for (const auto& writer : writers) writer->Unpark();
}

void Quorval::Impl::Quiesce() {
  // Parked writers write what they hold first, and stop again once idle.
  const bool parked = parkedReaders > 0;
  if (parked)
    for (const auto& writer : writers) writer->Unpark();
  for (const auto& writer : writers) writer->WaitIdle();
  if (parked) {
    parkedDeletions.clear();  // all done
    for (const auto& writer : writers) writer->Park();
  }
  ThrowWriterFailure();
  CountProbes(false);
}

void Quorval::Impl::ThrowWriterFailure() {
  std::exception_ptr error;
  for (const auto& writer : writers) {
    std::exception_ptr failed = writer->TakeError();
    if (failed && !error) error = failed;
  }
  if (error) FailFromShard(error);
}

void Quorval::Impl::FailFromShard(std::exception_ptr error) {
  // The failed writer dropped what was queued after the failure: nothing of this batch may
  // be committed now.
  sanityFlags |= QuorvalStatistics::kSanityWriteFailed;
  try {
    Recover();
  } catch (...) {
    ReleaseDatabase();
  }
  recoveredFromShard = true;
  std::rethrow_exception(error);
}

void Quorval::Impl::StartWriters() {
  StopWriters();
  for (size_t k = 0; k < shards.size(); ++k) {
    writers.push_back(std::make_unique<QuorvalShardWriter>(shards[k], k, shards.size()));
    writers.back()->Start();
    if (parkedReaders > 0) writers.back()->Park();  // a reopen inside a search
  }
}

void Quorval::Impl::ApplyRemovals() {
  RequireOpen();
  std::vector<Xapian::docid> ids;
  ids.swap(removed);
  removedSet.clear();
  std::sort(ids.begin(), ids.end());
  const size_t count = shards.size();
  for (Xapian::docid id : ids) {
    ForgetRecord(id);
    NoteShardChange(id);
    if (parkedReaders > 0) parkedDeletions.insert(id);  // hidden until written
    if (!writers[ShardLayout::ShardOf(id, count)]->Delete(ShardLayout::LocalID(id, count))) {
      Quiesce();  // throws the writer's failure
    }
  }
}

void Quorval::Impl::QueuePending() {
  if (!hasPending) return;
  hasPending = false;
  // Its record is known: the next look-up of its path (the next update's comparison) finds
  // it in the cache rather than waiting for the writers to be idle to read it back.
  ForgetRecord(pendingID);
  std::string record = OpenRecord(pendingDoc.get_value(kRecordSlot));
  if (!record.empty()) {
    if (foreignByteOrder && swapper)
      swapper->SwapDocData(owner, record.data(), (long long)record.size());
    KeepRecord(pendingID, record);
  }
  int64_t stored = 0, raw = 0;
  ReadSizes(pendingDoc, stored, raw);
  NoteSizes(pendingID, stored, raw);
  const size_t count = shards.size();
  NoteShardChange(pendingID);
  QuorvalShardWriter& writer = *writers[ShardLayout::ShardOf(pendingID, count)];
  const bool queued = writer.Replace(ShardLayout::LocalID(pendingID, count), std::move(pendingDoc),
                                    std::move(pendingHold));
  pendingDoc = Xapian::Document();
  if (!queued) Quiesce();  // throws the writer's failure
}

void Quorval::Impl::FlushPending() {
  RequireOpen();
  QueuePending();
  Quiesce();
}

void Quorval::Impl::CountProbes(bool wait) {
  if (wait && parkedReaders > 0) Quiesce();  // parked writers run no probe
  for (const auto& writer : writers) {
    if (wait) writer->WaitProbes();
    for (const QuorvalShardWriter::Probed& probed : writer->TakeProbes()) {
      if (!probed.live) {
        ++live;
        continue;
      }
      int64_t stored = 0, raw = 0;
      ReadSizesValue(probed.sizes, stored, raw);
      storedContents -= stored;
      storedFiles -= raw;
    }
  }
}

void Quorval::Impl::NoteSizes(Xapian::docid id, int64_t stored, int64_t raw) {
  if (id < sessionFirstID || id - sessionFirstID >= kMaxSessionSizes) return;
  const size_t index = id - sessionFirstID;
  if (index >= sessionSizes.size()) sessionSizes.resize(index + 1, {kUnknownSize, kUnknownSize});
  const bool fits = stored >= 0 && raw >= 0 && stored < kUnknownSize && raw < kUnknownSize;
  sessionSizes[index] = fits ? KnownSizes{uint32_t(stored), uint32_t(raw)}
                             : KnownSizes{kUnknownSize, kUnknownSize};
}

bool Quorval::Impl::TakeKnownSizes(Xapian::docid id, int64_t& stored, int64_t& raw) {
  if (id < sessionFirstID || id - sessionFirstID >= sessionSizes.size()) return false;
  KnownSizes& known = sessionSizes[id - sessionFirstID];
  if (known.stored == kUnknownSize) return false;
  stored = known.stored;
  raw = known.raw;
  known = {kUnknownSize, kUnknownSize};
  return true;
}

bool Quorval::Impl::LoadDocument(Xapian::docid id, Xapian::Document& doc) {
  if (id == 0 || id > lastID) return false;
  if (hasPending && id == pendingID) {
    doc = pendingDoc;
    return true;
  }
  if (Gone(id)) return false;
  try {
    doc = DbToRead(id).get_document(id);
    return true;
  } catch (const Xapian::DocNotFoundError&) {
    return false;
  }
}

bool Quorval::Impl::ReadRecordUnchecked(Xapian::docid id, std::string& record) {
  record.clear();
  if (id == 0 || id > lastID || Gone(id)) return false;
  if (hasPending && id == pendingID) return ReadRecord(id, record);
  if (!recordCache.empty()) {
    auto hit = recordCache.find(id);
    if (hit != recordCache.end()) {
      record = hit->second;
      return !record.empty();
    }
  }
  // Without the existence check, which reads another part of the shard's table than the
  // value does.
  record =
      OpenRecord(DbToRead(id).get_document(id, Xapian::DOC_ASSUME_VALID).get_value(kRecordSlot));
  if (record.empty()) return false;
  if (foreignByteOrder && swapper)
    swapper->SwapDocData(owner, record.data(), (long long)record.size());
  KeepRecord(id, record);
  return true;
}

void Quorval::Impl::KeepRecord(Xapian::docid id, const std::string& record) {
  const size_t cost = record.size() + kRecordCacheEntryCost;
  if (recordCacheFull || recordCacheBytes + cost > kRecordCacheBytes) return;
  if (recordCache.try_emplace(id, record).second) recordCacheBytes += cost;
}

bool Quorval::Impl::ReadRecord(Xapian::docid id, std::string& record) {
  Xapian::Document doc;
  if (!LoadDocument(id, doc)) return false;
  record = OpenRecord(doc.get_value(kRecordSlot));
  if (foreignByteOrder && swapper && !record.empty())
    swapper->SwapDocData(owner, record.data(), (long long)record.size());
  return true;
}

// The cache first; the rest in one ascending pass over the record value stream: the
// records of neighbouring IDs share the stream's blocks, and one cursor walks them in order
// instead of one tree descent (and one existence check) per document. A document the stream
// has no record for (gone since, an empty record, the pending one) is read the ordinary way.
void Quorval::Impl::ReadRecords(const Quorval::ResultList& results, size_t from, size_t count,
                                std::vector<std::string_view>& records, std::vector<char>& found) {
  Xapian::WritableDatabase& db = ReadDb();
  records.assign(count, std::string_view());
  found.assign(count, 0);
  recordSpill.clear();
  // The views of a batch point into the cache, so it is started afresh only between batches.
  if (recordCacheFull) ForgetRecords();
  // Keeps a record read from the database, in the cache while it has room.
  auto keep = [&](Xapian::docid id, std::string&& record) -> std::string_view {
    const size_t cost = record.size() + kRecordCacheEntryCost;
    if (recordCacheBytes + cost > kRecordCacheBytes) {
      recordCacheFull = true;
      return recordSpill.emplace_back(std::move(record));
    }
    auto [entry, fresh] = recordCache.try_emplace(id, std::move(record));
    if (fresh) recordCacheBytes += cost;
    return entry->second;
  };
  std::vector<std::pair<Xapian::docid, size_t>> order;
  order.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const int32_t id = results[from + k].docID;
    if (id <= 0 || Gone(Xapian::docid(id))) continue;
    if (!recordCache.empty()) {
      auto hit = recordCache.find(Xapian::docid(id));
      if (hit != recordCache.end()) {
        records[k] = hit->second;
        found[k] = 1;
        continue;
      }
    }
    order.emplace_back(Xapian::docid(id), k);
  }
  if (order.empty()) return;
  std::sort(order.begin(), order.end());
  Xapian::ValueIterator it = db.valuestream_begin(kRecordSlot);
  const Xapian::ValueIterator end = db.valuestream_end(kRecordSlot);
  for (const auto& [id, k] : order) {
    if (hasPending && id == pendingID) continue;
    if (it != end && it.get_docid() < id) it.skip_to(id);
    if (it == end) break;
    if (it.get_docid() != id) continue;
    std::string record = OpenRecord(*it);
    if (foreignByteOrder && swapper && !record.empty())
      swapper->SwapDocData(owner, record.data(), (long long)record.size());
    records[k] = keep(id, std::move(record));
    found[k] = 1;
  }
  std::string record;
  for (const auto& [id, k] : order) {
    if (found[k]) continue;
    // The pending document's record may still change: read, never cached.
    if (!ReadRecord(id, record)) continue;
    records[k] = hasPending && id == pendingID ? std::string_view(recordSpill.emplace_back(std::move(record)))
                                               : keep(id, std::move(record));
    found[k] = 1;
  }
}

std::string_view Quorval::Impl::RecordPath(std::string_view record) const {
  // The record's fixed head: dates and size (8 bytes), then from version 2 on the item type
  // and flags (3 bytes); the path follows, ending with a zero byte.
  size_t offset = major >= 2 ? 11 : 8;
  if (record.size() <= offset) return {};
  std::string_view rest = record.substr(offset);
  size_t end = rest.find('\0');
  return end == std::string_view::npos ? rest : rest.substr(0, end);
}

bool Quorval::Impl::RecordMatches(const std::string& key, std::string& record) {
  if (comparator) {
    return comparator->CompareDocData(owner, const_cast<char*>(key.data()), int(key.size()),
                                      record.data(), int(record.size())) == 0;
  }
  return RecordPath(key) == RecordPath(record);
}

namespace {

template <class F>
void ForEachAncestorFolder(std::string_view path, F&& f) {
  // "/a/b/c" -> "/a/", "/a/b/"; the root "/" is left out (every document is below it).
  for (size_t i = 1; i + 1 < path.size(); ++i)
    if (path[i] == '/') f(path.substr(0, i + 1));
}

}  // namespace

void Quorval::Impl::AddKeyTerms(Xapian::Document& doc, std::string_view path, Xapian::docid id) {
  if (path.empty()) return;
  std::string term = PathTerm(path);
  pathDirectory.Note(QuorvalPathDirectory::Hash(term), id);
  doc.add_boolean_term(term);
  ForEachAncestorFolder(path, [&](std::string_view folder) { doc.add_boolean_term(FolderTerm(folder)); });
}

bool Quorval::Impl::FillPathDirectory() {
  // One ascending pass over the record value stream: neighbouring records share its blocks.
  FlushPending();
  Xapian::WritableDatabase& d = RawDb();
  return pathDirectory.Fill(live, [&](auto&& note) {
    const Xapian::ValueIterator end = d.valuestream_end(kRecordSlot);
    for (Xapian::ValueIterator it = d.valuestream_begin(kRecordSlot); it != end; ++it) {
      std::string record = OpenRecord(*it);
      const std::string_view path = RecordPath(record);
      if (path.empty()) continue;
      note(QuorvalPathDirectory::Hash(PathTerm(path)), it.get_docid());
      // The comparisons that follow read these records again: kept while the cache has room.
      if (foreignByteOrder && swapper)
        swapper->SwapDocData(owner, record.data(), (long long)record.size());
      KeepRecord(it.get_docid(), record);
    }
  });
}

void Quorval::Impl::RemoveKeyTerms(Xapian::Document& doc, std::string_view path) {
  if (path.empty()) return;
  auto remove = [&doc](const std::string& term) {
    try {
      doc.remove_term(term);
    } catch (const Xapian::InvalidArgumentError&) {
    }
  };
  remove(PathTerm(path));
  ForEachAncestorFolder(path, [&](std::string_view folder) { remove(FolderTerm(folder)); });
}

namespace quorval_internal {

// Two varints: stored text bytes, then stored file bytes (most documents need 3 or 4 bytes).
void ReadSizes(const Xapian::Document& doc, int64_t& stored, int64_t& raw) {
  ReadSizesValue(doc.get_value(kSizesSlot), stored, raw);
}

void ReadSizesValue(const std::string& v, int64_t& stored, int64_t& raw) {
  int64_t* out[2] = {&stored, &raw};
  size_t pos = 0;
  for (int64_t* value : out) {
    uint64_t x = 0;
    for (int shift = 0; pos < v.size() && shift < 64; shift += 7) {
      uint8_t b = uint8_t(v[pos++]);
      x |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    *value = int64_t(x);
  }
}

std::string SizesValue(int64_t stored, int64_t raw) {
  std::string v;
  for (uint64_t x : {uint64_t(stored), uint64_t(raw)}) {
    while (x >= 0x80) {
      v.push_back(char(uint8_t(x) | 0x80));
      x >>= 7;
    }
    v.push_back(char(uint8_t(x)));
  }
  return v;
}

}  // namespace quorval_internal

void Quorval::Impl::Remove(Xapian::docid id) {
  if (id == 0 || id > lastID) return;
  if (hasPending && id == pendingID) {
    hasPending = false;
    pendingDoc = Xapian::Document();
    pendingHold.reset();
    storedContents -= pendingStored;
    --live;
    return;
  }
  if (!removedSet.empty() && removedSet.count(id)) return;
  RequireOpen();
  int64_t stored = 0, raw = 0;
  if (TakeKnownSizes(id, stored, raw)) {
    storedContents -= stored;
    storedFiles -= raw;
  } else {
    // Whether it was live, and its sizes, the shard's writer finds out (CountProbes): before
    // its queued writes for a document of an earlier session, in turn with them otherwise.
    const size_t count = shards.size();
    QuorvalShardWriter& writer = *writers[ShardLayout::ShardOf(id, count)];
    if (!writer.Probe(ShardLayout::LocalID(id, count), kSizesSlot, id < sessionFirstID))
      Quiesce();  // throws the writer's failure
  }
  // The deletion waits with the other removals. A record the cache holds names the path the
  // document leaves: the directory forgets it now, so that the path's next look-up (the next
  // update's comparison of a changed file) does not wait for the writers to read it back.
  if (!recordCache.empty()) {
    auto cached = recordCache.find(id);
    if (cached != recordCache.end()) {
      const std::string_view path = RecordPath(cached->second);
      if (!path.empty()) pathDirectory.Forget(QuorvalPathDirectory::Hash(PathTerm(path)), id);
    }
  }
  ForgetRecord(id);
  removed.push_back(id);
  removedSet.insert(id);
  --live;
  if (removed.size() >= kMaxDeferredRemovals) ApplyRemovals();
  ++bufferedDocs;
}

void Quorval::Impl::WriteCounters() {
  Xapian::WritableDatabase& d = Db();
  d.set_metadata(kMetaNextID, std::to_string(uint64_t(lastID) + 1));
  d.set_metadata(kMetaStoredContents, std::to_string(storedContents));
  d.set_metadata(kMetaStoredFiles, std::to_string(storedFiles));
  d.set_metadata(kMetaCallerData, callerData);
  if (int32_t date = archive->lastDate.load()) d.set_metadata(kMetaLastArchive, std::to_string(date));
}

void Quorval::Impl::CommitNow() {
  FlushPending();
  ApplyRemovals();
  WriteCounters();
  Xapian::WritableDatabase& d = Db();
  if (shards.size() > 1) {
    CommitShards();
  } else {
    d.commit_transaction();
    d.begin_transaction(true);
  }
  bufferedBytes = bufferedDocs = 0;
  sanityFlags &= ~QuorvalStatistics::kSanityWriteFailed;
  MeasureIndexSize();
  // Counting walks the vocabulary: do it when that costs at most 1 % of the time since the
  // last count (every commit on a small index, every few minutes on a large one).
  if (std::chrono::steady_clock::now() - wordsCountedAt > 100 * wordsCountDuration) CountDistinctWords();
}

void Quorval::Impl::NoteShardChange(Xapian::docid id) {
  if (shardChanged.size() != shards.size()) shardChanged.assign(shards.size(), 1);
  shardChanged[ShardLayout::ShardOf(id, shards.size())] = 1;
}

void Quorval::Impl::CommitShards() {
  // Shard 0 goes last: its number is the one the open trusts (ReconcileShards). A shard
  // nothing was written to keeps its older number and costs no sync.
  if (shardChanged.size() != shards.size()) shardChanged.assign(shards.size(), 1);
  // The other shards sync side by side on their writer threads (idle now: FlushPending
  // waited), shard 0 once they all have; a failure of one leaves shard 0 uncommitted.
  const std::string number = std::to_string(shardCommit + 1);
  for (size_t k = shards.size(); k-- > 1;) {
    if (!shardChanged[k]) continue;
    shards[k].set_metadata(kMetaShardCommit, number);
    if (!writers[k]->Commit()) break;  // Quiesce throws the writer's failure
  }
  Quiesce();
  shards[0].set_metadata(kMetaShardCommit, number);
  shards[0].commit_transaction();
  shards[0].begin_transaction(true);
  shardChanged.assign(shards.size(), 0);
  ++shardCommit;
}

void Quorval::Impl::ReconcileShards() {
  shardCommit = uint64_t(MetaNumber(shards[0], kMetaShardCommit));
  if (shards.size() < 2) return;
  const int64_t next = MetaNumber(shards[0], kMetaNextID);
  const Xapian::docid last = next > 0 ? Xapian::docid(next - 1) : 0;
  for (size_t k = 1; k < shards.size(); ++k) {
    Xapian::WritableDatabase& shard = shards[k];
    const uint64_t number = uint64_t(MetaNumber(shard, kMetaShardCommit));
    // Behind shard 0: a shard that the later commits did not touch, as it should be.
    if (number <= shardCommit) continue;
    std::vector<Xapian::docid> beyond;
    for (Xapian::PostingIterator it = shard.postlist_begin(""); it != shard.postlist_end(""); ++it)
      if (ShardLayout::GlobalID(*it, k, shards.size()) > last) beyond.push_back(*it);
    for (Xapian::docid local : beyond) shard.delete_document(local);
    // The caller hears of it through the statistics (the engine keeps no log of its own).
    sanityFlags |= QuorvalStatistics::kSanityShardsReconciled;
    documentsDroppedAtOpen += int32_t(beyond.size());
    shard.set_metadata(kMetaShardCommit, std::to_string(shardCommit));
    shard.commit();
  }
}

void Quorval::Impl::CountDistinctWords() {
  auto start = std::chrono::steady_clock::now();
  int64_t n = 0;
  Xapian::WritableDatabase& d = Db();
  for (Xapian::TermIterator it = d.allterms_begin(); it != d.allterms_end(); ++it)
    if (IsWordTerm(*it)) ++n;
  distinctWords = n;
  wordsCountedAt = std::chrono::steady_clock::now();
  wordsCountDuration = wordsCountedAt - start;
}

void Quorval::Impl::MeasureIndexSize() {
  std::error_code ec;
  int64_t total = 0;
  // The shards of a sharded index are folders inside it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(indexPath, ec))
    if (entry.is_regular_file(ec)) total += int64_t(entry.file_size(ec));
  indexSize = total;
}

void Quorval::Impl::OpenDatabase(bool create) {
  ForgetRecords();
  ReleaseDatabase();
  if (create && ShardLayout::IsFresh(indexPath)) {
    const int processors = int(std::thread::hardware_concurrency());
    ShardLayout::Create(indexPath, newIndexShards > 0
                                       ? newIndexShards
                                       : Quorval::ShardCountForProcessors(processors));
  }
  std::vector<std::string> paths = ShardLayout::ShardPaths(indexPath);
  int flags = Xapian::DB_OPEN | Xapian::DB_BACKEND_GLASS;
  if (paths.empty()) {
    // No index there: Xapian makes one in the folder as it is, or says what is wrong with it.
    paths.push_back(indexPath);
    if (create) flags = Xapian::DB_CREATE_OR_OPEN | Xapian::DB_BACKEND_GLASS;
  }
  // The documents the shards hold decide how much Xapian buffers in them (QuorvalFlushThreshold.h).
  Xapian::doccount documents = 0;
  try {
    for (const std::string& path : paths)
      documents += Xapian::Database(path, Xapian::DB_BACKEND_GLASS).get_doccount();
  } catch (const Xapian::Error&) {
    // Not there yet, or damaged: the writable open below makes it or says what is wrong.
  }
  const flushthreshold::OpenLock threshold =
      flushthreshold::SetForOpen(documents > 0, int(paths.size()));
  auto combined = std::make_unique<Xapian::WritableDatabase>();
  try {
    for (const std::string& path : paths) {
      shards.emplace_back(path, flags);
      combined->add_database(shards.back());
    }
    ReconcileShards();
    shardChanged.assign(shards.size(), 0);
  } catch (...) {
    shards.clear();
    throw;
  }
  db = std::move(combined);
  Xapian::WritableDatabase& d = *db;
  int64_t next = MetaNumber(d, kMetaNextID);
  uint32_t committedLast = std::max<uint32_t>(next > 0 ? uint32_t(next - 1) : 0, d.get_lastdocid());
  lastID = std::max(lastID, committedLast);
  live = int64_t(d.get_doccount());
  pathDirectory.Reset(live == 0);
  storedContents = MetaNumber(d, kMetaStoredContents);
  storedFiles = MetaNumber(d, kMetaStoredFiles);
  if (int64_t date = MetaNumber(d, kMetaLastArchive)) archive->lastDate = int32_t(date);
  hasPending = false;
  pendingHold.reset();
  bufferedBytes = bufferedDocs = 0;
  removed.clear();
  removedSet.clear();
  parkedDeletions.clear();
  sessionFirstID = lastID + 1;
  sessionSizes.clear();
  d.begin_transaction(true);
  StartWriters();
}

void Quorval::Impl::Recover() {
  ForgetRecords();
  hasPending = false;
  pendingDoc = Xapian::Document();
  pendingHold.reset();
  removed.clear();
  removedSet.clear();
  parkedDeletions.clear();
  try {
    ReleaseDatabase();  // cancels the transaction: back to the last commit
  } catch (...) {
  }
  std::string keepCaller = callerData;
  OpenDatabase(false);
  callerData = keepCaller;
}

void Quorval::Impl::Rethrow(int32_t when, bool recover) {
  // A writer's failure has taken the index back to its last commit already.
  if (recoveredFromShard) recover = false;
  recoveredFromShard = false;
  try {
    throw;
  } catch (const HierarchicalException&) {
    throw;
  } catch (const Xapian::DatabaseLockError& e) {
    throw HierarchicalException(kErrorClass, kErrLocked, when, 0,
                                "the index is open for writing in another process: " + e.get_msg());
  } catch (const Xapian::Error& e) {
    bool full = IsDiskFull(e);
    std::string text = e.get_type() + std::string(": ") + e.get_msg();
    if (e.get_error_string()) text += std::string(" (") + e.get_error_string() + ")";
    if (recover && db) {
      sanityFlags |= QuorvalStatistics::kSanityWriteFailed;
      try {
        Recover();
      } catch (const Xapian::Error& again) {
        text += "; reopening failed: " + again.get_msg();
        ReleaseDatabase();
      }
    }
    throw HierarchicalException(kErrorClass, full ? kErrDiskFull : kErrDatabase, when,
                                full ? ENOSPC : 0, text);
  } catch (const std::bad_alloc&) {
    if (recover && db) {
      try {
        Recover();
      } catch (...) {
        ReleaseDatabase();
      }
    }
    throw HierarchicalException::FromCurrentException();
  } catch (...) {
    throw HierarchicalException::FromCurrentException();
  }
}
