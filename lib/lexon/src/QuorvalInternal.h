// QuorvalInternal: the engine's insides for the engine's own source files (the storage half
// and the search stages in QuorvalSearch*.cpp). Not a public header: it includes Xapian.
//
// Index layout (the folder "Index" of the package: one Xapian database, or shards combined
// into one, QuorvalShardLayout.h):
//   terms     field 0 (content) unprefixed, fields 1..8 with the prefixes of FieldPrefix();
//             every word with positions, field f starting at position f * kFieldGap + 1.
//             Words are the Tokenizer's, folded by Tokenizer::kIndexMask, in UTF-8.
//             Boolean terms: kPathPrefix + path (or kHashedPathPrefix + hash when too long),
//             kFolderPrefix + folder (or kHashedFolderPrefix + hash) per ancestor folder.
//   values    kRecordSlot the caller's record; kRawFileSlot the stored copy of the file
//             (zstd frame); kSizesSlot two varints: stored text bytes, stored file bytes.
//   data      the stored texts (StoredTexts.h) when the index stores contents.
//   metadata  the keys kMeta*.
// An index made with a secret seals the data, the record and file-copy values and the
// dictionary (StoredCipher); terms, positions and spelling data stay as Xapian keeps them.
// Threads: everything here belongs to the engine's thread, except ArchiveState.
#pragma once

#include "lexon/Quorval.h"
#include "lexon/QuorvalPreparedDocument.h"
#include "lexon/Tokenizer.h"
#include "QuorvalPathDirectory.h"
#include "QuorvalShardWriter.h"
#include "QuorvalStoredTexts.h"
#include "StoredCipher.h"
#include "WordPostings.h"

#include "bedrock/CMutex.h"

#include <xapian.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CThread;

namespace quorval_internal {

constexpr Xapian::valueno kRecordSlot = 0;
constexpr Xapian::valueno kRawFileSlot = 1;
constexpr Xapian::valueno kSizesSlot = 2;

constexpr Xapian::termpos kFieldGap = Xapian::termpos(1) << 28;
// Xapian's limit on a term is 245 bytes; keep a margin.
constexpr size_t kMaxTermBytes = 240;

constexpr const char* kPathPrefix = "Q";
constexpr const char* kHashedPathPrefix = "R";
constexpr const char* kFolderPrefix = "A";
constexpr const char* kHashedFolderPrefix = "F";

constexpr const char* kMetaVersion = "qv.version";        // "3.0"
constexpr const char* kMetaCodes = "qv.codes";            // creator and type, 8 bytes
constexpr const char* kMetaNextID = "qv.nextid";          // decimal
constexpr const char* kMetaStoredContents = "qv.storedcontents";
constexpr const char* kMetaStoredFiles = "qv.storedfiles";
constexpr const char* kMetaSecret = "qv.secret";          // salt (16) + SHA-256 (32)
constexpr const char* kMetaCallerData = "qv.callerdata";
constexpr const char* kMetaDictionary = "qv.dictionary";  // zstd dictionary of stored texts
constexpr const char* kMetaByteOrder = "qv.byteorder";    // "L" or "B": records' byte order
constexpr const char* kMetaCompactedAt = "qv.compactedat";  // decimal: last ID at the last compaction
constexpr const char* kMetaLastArchive = "qv.lastarchive";
// In every shard of a sharded index: the number of the shard's last commit. Shard 0 commits
// last and holds every other key; a shard ahead of it at open lost its last commit's partner.
constexpr const char* kMetaShardCommit = "qv.shardcommit";
// Salt of the key of an index made with a secret (StoredCipher); its presence means that
// stored texts, records, file copies and kMetaDictionary are sealed.
constexpr const char* kMetaCipher = "qv.cipher";

// Term prefix of a text field ("" for the content).
const std::string& FieldPrefix(int field);
// The unique term of a record path, and the term of a folder (path ending in '/').
std::string PathTerm(std::string_view path);
std::string FolderTerm(std::string_view folder);
// True when a term is a word of some field (not a path or folder term).
bool IsWordTerm(std::string_view term);

// The kSizesSlot value: stored text bytes and stored file bytes of a document.
std::string SizesValue(int64_t stored, int64_t raw);
void ReadSizes(const Xapian::Document& doc, int64_t& stored, int64_t& raw);
void ReadSizesValue(const std::string& value, int64_t& stored, int64_t& raw);
// Appends the UTF-8 form of a UTF-16 text (lone surrogates become U+FFFD).
void AppendUTF8(std::string& out, std::u16string_view text);
// Throws the engine's HierarchicalException.
[[noreturn]] void Fail(int32_t what, int32_t when, const std::string& text, int32_t err = 0);

// Shared between the engine and its archive thread.
struct ArchiveState {
  std::atomic<bool> abort{false};
  std::atomic<int32_t> status{QuorvalStatistics::kIdle};
  std::atomic<int64_t> size{0};
  std::atomic<int32_t> lastDate{0};
};

}  // namespace quorval_internal

struct Quorval::Impl {
  Quorval* owner = nullptr;
  std::unique_ptr<Xapian::WritableDatabase> db;  // the shards combined
  std::vector<Xapian::WritableDatabase> shards;   // what db combines, in shard order
  uint64_t shardCommit = 0;  // number of the last commit (shard 0's; a shard left alone lags)
  // The shards written since the last commit (by ShardOf): a commit touches only those and
  // shard 0, which holds the counters, so that a small update costs one or two shards' syncs.
  std::vector<char> shardChanged;
  // One writer thread per shard: new documents and deletions go through them (QueuePending,
  // ApplyRemovals); everything else first waits until they are idle (RawDb, Db).
  std::vector<std::unique_ptr<QuorvalShardWriter>> writers;
  // A writer's failure took the index back to its last commit already (Rethrow need not).
  bool recoveredFromShard = false;
  std::string packagePath, indexName, indexPath;
  QuorvalDocDataComparator* comparator = nullptr;
  QuorvalDocDataSwapper* swapper = nullptr;
  QuorvalArchiveNotificationListener* listener = nullptr;
  bool storeContents = false, storeRawFiles = false, foreignByteOrder = false;
  bool automaticCompaction = true;
  int32_t newIndexShards = 0;  // 0: by the machine's processors
  bool compressPDF = true;  // off: stored copies of PDFs are kept as they are
  int32_t major = Quorval::kCurrentMajorVersion, minor = Quorval::kCurrentMinorVersion;

  // Compression asked for before opening; the codec in use once open.
  int32_t contentLevel = 5, documentLevel = 5;
  std::string givenDictionary;
  StoredTextCodec codec;
  StoredCipher cipher;  // on for an index made with a secret; the codec seals with it

  uint32_t garbageMaxNewWords = 0;
  float garbageMinFraction = 0;
  size_t maxBufferedBytes = Quorval::kMaxBufferedTextBytes;
  size_t maxBufferedDocs = Quorval::kMaxBufferedDocuments;

  // Counters kept as the engine goes (the statistics read them).
  uint32_t lastID = 0;          // highest ID handed out
  int64_t live = 0;             // live documents, the pending one included
  int64_t storedContents = 0, storedFiles = 0;
  int64_t distinctWords = 0, indexSize = 0;
  int32_t sanityFlags = 0;
  int32_t documentsDroppedAtOpen = 0;  // by ReconcileShards at the last open
  int32_t compactStatus = QuorvalStatistics::kIdle;
  int64_t temporarySize = 0, missingForCompact = 0;
  std::chrono::steady_clock::time_point wordsCountedAt{};
  std::chrono::steady_clock::duration wordsCountDuration{};

  std::string callerData;

  // The document added last, kept out of the database until its record is set, so that
  // words, record and path terms go in with one write.
  bool hasPending = false;
  Xapian::docid pendingID = 0;
  Xapian::Document pendingDoc;
  std::unique_ptr<QuorvalWriteHold> pendingHold;  // goes with pendingDoc to its writer
  int64_t pendingStored = 0;
  size_t bufferedBytes = 0, bufferedDocs = 0;

  // Documents removed but not yet deleted from the database. Deleting one document among the
  // additions breaks Xapian's appending of new records in order (it then leaves every block
  // of the record and term-list tables half empty), so removals are gathered and deleted
  // together: before a commit, before any walk of the database (Db()), and every
  // kMaxDeferredRemovals. Until then LoadDocument treats them as gone.
  std::vector<Xapian::docid> removed;
  std::unordered_set<Xapian::docid> removedSet;

  // Searches while an update writes (ParkWriters): the writers stop between two jobs and the
  // search reads the database as it stands (ReadDb), rather than waiting until every queued
  // document is written. Meanwhile the gathered removals stay gathered, and the deletions
  // already queued are hidden as removed documents are. Anything else that needs the
  // database waits as always (Quiesce lets the writers finish first).
  int parkedReaders = 0;
  std::unordered_set<Xapian::docid> parkedDeletions;
  void ParkWriters();
  void UnparkWriters();
  // For the searches' reads: beside parked writers, the database as it stands, removals left
  // to Gone; else Db().
  Xapian::WritableDatabase& ReadDb();
  // For reading document `id`: ReadDb unless its writing waits in a parked writer's queue,
  // else RawDb().
  Xapian::WritableDatabase& DbToRead(Xapian::docid id);
  // A search's FlushPending: beside parked writers the pending document is only queued (the
  // search does not wait for it).
  void FlushPendingForSearch();
  // A document removed whose deletion is still gathered or queued behind parked writers.
  bool Gone(Xapian::docid id) const {
    return (!removedSet.empty() && removedSet.count(id)) ||
           (!parkedDeletions.empty() && parkedDeletions.count(id));
  }

  // The documents by path (QuorvalPathDirectory.h): complete from the open of an empty index,
  // else from the first look-up of a document by its path (FillPathDirectory); cleared on
  // every open.
  QuorvalPathDirectory pathDirectory;
  // Makes `pathDirectory` complete from the records of every document; false when the index
  // is too large for it.
  bool FillPathDirectory();

  // The stored sizes of the documents written since the index opened (by ID, from
  // sessionFirstID), so that removing one of them reads nothing of the database: every
  // document a first build replaces. kUnknownSize: not known (removed, or never written).
  // Bounded: IDs past kMaxSessionSizes (8 MB) are asked of their shard.
  struct KnownSizes {
    uint32_t stored, raw;
  };
  static constexpr uint32_t kUnknownSize = UINT32_MAX;
  static constexpr size_t kMaxSessionSizes = size_t(1) << 20;
  Xapian::docid sessionFirstID = 1;
  std::vector<KnownSizes> sessionSizes;
  void NoteSizes(Xapian::docid id, int64_t stored, int64_t raw);
  // The sizes of a document written since the index opened, which then count as unknown;
  // false when they are not known.
  bool TakeKnownSizes(Xapian::docid id, int64_t& stored, int64_t& raw);

  // The records the searches' filter stages read lately, by ID (byte order fixed), so that
  // the next searches over the same documents read none from the database; also those that
  // filling the path directory and finding documents by path read, for an update's
  // comparisons of every walked file. Always current:
  // every write to a document forgets its record (ForgetRecord: a record set, a removal, a
  // stored file, the pending document's write), every reopen and rollback forgets them all
  // (ForgetRecords); a commit changes no record. Bounded: once recordCacheBytes (records and
  // an estimate of the map's own cost) would pass kRecordCacheBytes, the records go to the
  // spill instead, and the next batch starts the cache afresh (recordCacheFull).
  static constexpr size_t kRecordCacheBytes = size_t(8) << 20;
  static constexpr size_t kRecordCacheEntryCost = 64;
  std::unordered_map<Xapian::docid, std::string> recordCache;
  size_t recordCacheBytes = 0;
  bool recordCacheFull = false;
  // Records of the last batch that did not go into the cache (it was full).
  std::deque<std::string> recordSpill;
  void ForgetRecords() {
    recordCacheFull = false;
    if (recordCache.empty()) return;  // clear() would walk every bucket
    recordCache.clear();
    recordCacheBytes = 0;
  }
  void ForgetRecord(Xapian::docid id) {
    if (recordCache.empty()) return;
    auto it = recordCache.find(id);
    if (it == recordCache.end()) return;
    recordCacheBytes -= it->second.size() + kRecordCacheEntryCost;
    recordCache.erase(it);
  }

  Tokenizer tokenizer{Tokenizer::kIndexMask};
  QuorvalDocumentPreparer preparer;  // the fields of an added document that come unprepared

  CMutex archiveMutex;
  CThread* archiveThread = nullptr;  // guarded by archiveMutex
  std::shared_ptr<quorval_internal::ArchiveState> archive =
      std::make_shared<quorval_internal::ArchiveState>();

  // ---- helpers (QuorvalImpl.cpp) ----
  // REQUIRES: an index is open, else throws kErrNotOpen. Deletes the gathered removals first,
  // so that whatever reads the database sees only live documents.
  Xapian::WritableDatabase& Db();
  // The database as it is, removals still gathered: for adding, and for reads that go
  // through LoadDocument (which knows the gathered removals). Throws kErrNotOpen. Both wait
  // until the shard writers are idle, and throw a writer's failure (Quiesce).
  Xapian::WritableDatabase& RawDb();
  // Throws kErrNotOpen when no index is open; never waits for the writers.
  void RequireOpen() const;
  // Waits until every shard writer is idle. A writer's failure takes the index back to its
  // last commit (kSanityWriteFailed) and is thrown here.
  void Quiesce();
  void ThrowWriterFailure();
  [[noreturn]] void FailFromShard(std::exception_ptr error);
  void StartWriters();
  void StopWriters() { writers.clear(); }
  // Queues the deletion of the gathered removals in ID order.
  void ApplyRemovals();
  // Hands the pending document to its shard's writer.
  void QueuePending();
  // QueuePending, then Quiesce: the pending document is in the database.
  void FlushPending();
  // Corrects the counters by what the writers' probes found (a removed document counts as
  // gone at once; its stored sizes follow, or it comes back when it was not live). Waits for
  // the probes still out when `wait`.
  void CountProbes(bool wait);
  // Reads a live document (the pending one included); false when not live.
  bool LoadDocument(Xapian::docid id, Xapian::Document& doc);
  // The record of a live document, byte order fixed; false when not live.
  bool ReadRecord(Xapian::docid id, std::string& record);
  // The same, for a document that may be gone: false also for an empty record, which a
  // document that is not there reads as. Fewer reads of the database than ReadRecord: the
  // record cache first, and what is read is kept there while it has room.
  bool ReadRecordUnchecked(Xapian::docid id, std::string& record);
  // Puts a record (byte order fixed) into the record cache while it has room.
  void KeepRecord(Xapian::docid id, const std::string& record);
  // A record value as stored (sealed when the cipher is on) and back. A value that does not
  // open reads as an empty record.
  std::string SealRecord(std::string_view record) const { return cipher.Seal(record); }
  std::string OpenRecord(std::string_view stored) const {
    std::string record;
    if (!stored.empty() && !cipher.Open(stored, record)) record.clear();
    return record;
  }
  // The records of results[from, from + count) into records[k] (byte order fixed); found[k]
  // is 0 for the ones that are not live (and for IDs <= 0). The views point into the record
  // cache (or its spill): valid until the next ReadRecords or any write.
  void ReadRecords(const Quorval::ResultList& results, size_t from, size_t count,
                   std::vector<std::string_view>& records, std::vector<char>& found);
  // The path inside a record of the open version ("" when the record holds none).
  std::string_view RecordPath(std::string_view record) const;
  // The comparator's verdict (byte equality of paths without one).
  bool RecordMatches(const std::string& key, std::string& record);
  // The path and ancestor-folder terms of document `id`'s path (noted in `pathDirectory`).
  void AddKeyTerms(Xapian::Document& doc, std::string_view path, Xapian::docid id);
  void RemoveKeyTerms(Xapian::Document& doc, std::string_view path);
  void Remove(Xapian::docid id);
  void WriteCounters();
  void CommitNow();
  // Commits every shard, shard 0 last, each with the next commit number.
  void CommitShards();
  // Notes that the shard of document `id` has changes to commit.
  void NoteShardChange(Xapian::docid id);
  // At open: a shard whose last commit is ahead of shard 0's loses its documents beyond
  // shard 0's last ID (the writer stopped between the two commits).
  void ReconcileShards();
  void CountDistinctWords();
  void MeasureIndexSize();
  // Lets go of the database and its shards (a transaction in progress is cancelled).
  void ReleaseDatabase() {
    StopWriters();
    db.reset();
    shards.clear();
  }
  // Reopens the database at its last commit after a failed write.
  void Recover();
  void OpenDatabase(bool create);
  // Converts the exception being handled into the engine's HierarchicalException and throws
  // it (disk full -> kErrDiskFull). when = the operation's number for the log.
  [[noreturn]] void Rethrow(int32_t when, bool recover);
};

// Access for the engine's own source files (the search stages). Every call REQUIRES an
// open index (else kErrNotOpen) and runs on the engine's thread. A search should call
// FlushPending() once first, so that the document added last is in the posting lists.
class QuorvalInternal {
public:
  using Impl = Quorval::Impl;
  static Quorval::Impl& Of(Quorval& engine) { return *engine.mImpl; }
  static Xapian::WritableDatabase& Database(Quorval& engine) { return engine.mImpl->Db(); }
  static void FlushPending(Quorval& engine) { engine.mImpl->FlushPending(); }
  // The tokenizer of the word index (Tokenizer::kIndexMask) and the term of a folded word.
  static const Tokenizer& IndexTokenizer(Quorval& engine) { return engine.mImpl->tokenizer; }
  static std::string WordTerm(int field, std::u16string_view foldedWord) {
    std::string term = quorval_internal::FieldPrefix(field);
    quorval_internal::AppendUTF8(term, foldedWord);
    return term;
  }
  // The first position of a field's words (positions of field f: FieldBase(f) + 1, + 2, ...).
  static Xapian::termpos FieldBase(int field) {
    return Xapian::termpos(field) * quorval_internal::kFieldGap;
  }
  // A live document's record (byte order fixed); false when the ID is not live.
  static bool Record(Quorval& engine, Xapian::docid id, std::string& record) {
    return engine.mImpl->ReadRecord(id, record);
  }
  // The UTF-8 stored text of one field of a live document; false when the ID is not live or
  // stores no texts.
  static bool StoredFieldUTF8(Quorval& engine, Xapian::docid id, int field, std::string& utf8) {
    Xapian::Document doc;
    return engine.mImpl->LoadDocument(id, doc) &&
           engine.mImpl->codec.DecodeField(doc.get_data(), field, utf8);
  }
};
