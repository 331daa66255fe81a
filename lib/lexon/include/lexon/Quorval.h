// Quorval: the index engine. One object per index, made by Quorval::New and deleted by its
// owner after Close.
//
// An index lives in the folder "Index" of an index package: a Xapian database holding, per
// document, the words of nine text fields (prefixed, with positions; a large position gap
// between fields so that a phrase never spans two), the caller's record (opaque DocData
// bytes), the stored texts (zstd, optionally with a trained dictionary) and a stored copy of
// the file. A unique term per record path (hashed past Xapian's term limit, then confirmed
// through the comparator) and one term per ancestor folder make record lookups and "all
// documents below a folder" posting-list reads.
//
// Document IDs are signed 32-bit, start at 1 and are never reused, not even after a
// compaction; -1 means "refused" or "none". Changes become durable at Commit (atomic: after
// a crash the index opens with the documents of its last commit). A batch that grows past
// kMaxBufferedTextBytes or kMaxBufferedDocuments between commits is committed early, to keep
// memory bounded; the statistics' sanity flags say when that happened.
//
// Thread rule: owned by one thread (the indexer thread); no method may be called from
// another thread. The archive runs on a thread of the engine's own and reports through
// QuorvalArchiveNotificationListener there.
//
// The query records and the Xapian-free query services come from QuorvalQueryText:
// Quorval::SearchWord, Quorval::Query, Quorval::ParseSearchString, the delimiters,
// Quorval::ApplyIgnoreMaskToString, Quorval::SearchOneDoc.
//
// Errors are HierarchicalException with a first level of class "Quor" (kErrorClass) and
// one of the what codes below. "Not found" is an ordinary return (false, -1 or empty).
#pragma once

#include "lexon/QuorvalArchives.h"
#include "lexon/QuorvalCallbacks.h"
#include "lexon/QuorvalPreparedDocument.h"
#include "lexon/QuorvalQuery.h"
#include "lexon/QuorvalSearcher.h"
#include "lexon/QuorvalStatistics.h"
#include "toolbelt/ErrorClasses.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QuorvalInternal;

class Quorval : public QuorvalQueryText {
public:
  // Error class and what codes of the engine (the table of error classes holds them).
  static constexpr uint32_t kErrorClass = EngineIndexErrors::kClass;
  using enum EngineIndexErrors::What;

  // Text fields in their order (AddDocument, stored fields, field weights of a query).
  enum Field : int32_t {
    kContent = 0, kFileName = 1, kContainer = 2, kPeople = 3, kKeywords = 4,
    kOtherMetadata = 5, kTitle = 6, kTags = 7, kAttributes = 8, kFieldCount = 9,
  };

  static constexpr int32_t kCurrentMajorVersion = 3;
  static constexpr int32_t kCurrentMinorVersion = 0;
  // Joins the fields of a range in GetStoredFields.
  static constexpr char16_t kFieldJoiner = u'\n';
  static constexpr size_t kMaxBufferedTextBytes = size_t(256) << 20;
  static constexpr size_t kMaxBufferedDocuments = 50000;

  // ---- static functions ----------------------------------------------------------------
  // A new engine with no index open; caller owns it.
  static Quorval* New();
  // Removes the index named indexName ("Index") of the package, recursively. A missing index
  // is success. Throws (kErrIO, errno) when it cannot be removed.
  static void Delete(const char* packagePathUtf8, const char* indexName, bool, bool);

  // ---- lifecycle and tuning (before OpenOrCreate unless said) ---------------------------
  ~Quorval();
  Quorval(const Quorval&) = delete;
  Quorval& operator=(const Quorval&) = delete;

  // Stored texts: zstd level (1..19; out of range -> 5) and an optional trained dictionary
  // (copied; null or length 0 = none). Texts stored under another dictionary stay readable
  // only with it: the dictionary in use is recorded in the index and a different one given
  // later is ignored until the index is rebuilt.
  void SetContentCompression(int32_t level, const void* dictionary, int64_t dictionaryLength);
  // Stored copies of files: zstd level.
  void SetDocumentCompression(int32_t level);

  // Opens "<package>/<indexName>" or creates it. creator/type are four-char codes (kept in
  // the index); *major/*minor give the version asked for (3.0) and receive the version of
  // the index opened. comparator and swapper are borrowed (swapper may be null). The index
  // secret keeps a salted digest of it (an index made with another secret is refused) and
  // seals the stored texts, records and file copies with AES-256-GCM under a key derived from
  // it at each open; the words of the term index stay as Xapian keeps them. Throws kErrLocked, kErrWrongSecret, kErrVersion,
  // kErrDatabase, kErrDiskFull, kErrIO.
  void OpenOrCreate(uint32_t creator, uint32_t type, int* major, int* minor,
                    const char* packagePathUtf8, const char* indexName, int32_t, int32_t,
                    int32_t, QuorvalDocDataComparator* comparator, QuorvalDocDataSwapper* swapper,
                    bool storeContents, bool storeRawFiles, int32_t, const char* indexSecret,
                    int32_t);
  bool IsOpen() const;
  // Conversion of an index older than 3.0 (operation code 8): nothing to convert in this
  // engine's own format; accepted.
  void OldIndexOperation(int32_t operation);
  // Cache tuning: the first value bounds the bytes of buffered changes before the engine
  // commits early (0 = the default); the others are accepted and have no counterpart.
  void SetCacheTuning1(int64_t bufferBytes);
  void SetCacheTuning2(int32_t, int32_t, int32_t, int32_t, int32_t);
  void SetCacheTuning3(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  // Garbage filter: a document with more than maxNewWords distinct words not yet in the
  // index, making at least minFraction of its distinct words, is refused (AddDocument -1).
  // maxNewWords 0 = off.
  void SetGarbageFilter(uint32_t maxNewWords, float minFraction);
  // On by default: stored copies of PDF files (StoreDocumentFile) are compressed like every
  // other stored copy. Off: a PDF (a file beginning "%PDF-") is kept as it is, its own streams
  // being compressed already as a rule; the copies stored before keep their form.
  void SetPDFCompression(bool compress);
  // On by default: CompactIfDue compacts only while it is on.
  void SetAutomaticCompaction(bool enabled);
  // The shards of an index this engine creates (1 to kMaxShards; 0, the default: as many as
  // ShardCountForProcessors gives for this machine). An existing index keeps its own.
  void SetShardCountForNewIndex(int32_t count);
  static constexpr int32_t kMaxShards = 8;
  // One shard writer for every three processors, at least two and at most kMaxShards: each
  // writer keeps one core busy while the extractor helpers and the threads that prepare the
  // documents keep the others.
  static int32_t ShardCountForProcessors(int processors);
  // Up to 64 bytes of the caller's own, kept in the index with the next commit.
  void StoreCallerData(const void* data, int32_t length);
  std::string CallerData() const;

  // True once enough stored contents exist to train a compression dictionary.
  bool DictionaryExportPossible();
  // Trains a zstd dictionary from up to sampleCount stored contents (percent: the share of
  // the capacity to aim at, 1..100) into out; *length gives the capacity and receives the
  // bytes written. False when there are too few contents or training fails.
  bool ExportContentDictionary(int32_t sampleCount, int32_t percent, void* out, int64_t* length);

  // Stops a running archive, commits what is not committed yet (failures are dropped: use
  // Commit first to hear of them) and closes the index. Never throws.
  void Close();

  // ---- crawl sessions ------------------------------------------------------------------
  void CrawlSessionBegins();
  bool CrawlSessionEnds();

  // ---- searches while an update writes -------------------------------------------------
  // While a scope is open (they nest), the engine's reads take the index as its shard
  // writers have it between two jobs instead of waiting until every queued change is
  // written: a search then waits for one job per shard at most, not for the documents an
  // update has queued ahead of it. Documents still queued are not found yet; removed ones are
  // left out as always. Writes inside a scope are queued as usual. Never throws.
  class StReadsBesideWriters {
  public:
    explicit StReadsBesideWriters(Quorval* engine);
    ~StReadsBesideWriters();
    StReadsBesideWriters(const StReadsBesideWriters&) = delete;
    StReadsBesideWriters& operator=(const StReadsBesideWriters&) = delete;

  private:
    Quorval* mEngine;
  };

  // ---- documents -----------------------------------------------------------------------
  // Adds a document from nine UTF-16 texts (field order; a null text or a length <= 0 is
  // empty). The seven trailing constants are accepted for the caller's sake and carry no
  // meaning here. Returns the new ID, or -1 when the garbage filter refuses it. Throws
  // kErrNotOpen, kErrDiskFull, kErrDatabase; after a write failure the index is back at its
  // last commit (the uncommitted batch is lost, as with a failed Commit).
  int32_t AddDocument(const char16_t* const texts[kFieldCount], const int32_t lengths[kFieldCount],
                      int32_t = 1, int32_t = 4, int32_t = 10000, int32_t = -1, int32_t = 0,
                      int32_t = 0, int32_t = 0);
  // As above, with the words of some fields tokenized already (on another thread): those
  // fields' terms are taken from `prepared` (left empty), the others are tokenized here; the
  // texts are still needed for the stored texts. A null `prepared` tokenizes every field.
  int32_t AddDocument(const char16_t* const texts[kFieldCount], const int32_t lengths[kFieldCount],
                      QuorvalPreparedDocument* prepared);
  // Hands the document added last to its shard writer now rather than with the next call
  // that writes (a later SetDocData or StoreDocumentFile for it reads it back first), so
  // that what its prepared words hold (QuorvalWriteHold) goes once it is written even when
  // no other document follows. Throws as AddDocument.
  void WriteAddedDocument();
  // The compression of the open index's stored texts, for QuorvalDocumentPreparer::PackField
  // on other threads; null while no index is open. A new one after each open.
  std::shared_ptr<const QuorvalTextPacking> TextPacking() const;
  // Sets (or replaces) a live document's record; false when the ID is not live.
  bool SetDocData(int32_t docID, const void* record, int32_t size);
  // Size of a live document's record, -1 when the ID is not live.
  int32_t GetDocDataSize(int32_t docID);
  // Copies the record into buffer (at least GetDocDataSize bytes); false when not live.
  bool GetDocData(int32_t docID, void* buffer);
  bool IsDocumentLive(int32_t docID);
  // The live document whose record compares equal to the key (only its path needs to be
  // filled); false when none.
  // `record`, when given, receives the found document's record (as GetDocData copies it), so
  // that a caller comparing what it found reads the record once.
  bool FindDocument(const void* keyRecord, int32_t keySize, int32_t* docID,
                    std::string* record = nullptr);
  // Every live document whose record compares equal to the key, ascending. When the key's
  // path ends with "/", the documents below that folder are candidates too (the comparator's
  // prefix mode decides which of them match).
  std::vector<int32_t> FindDocuments(const void* keyRecord, int32_t keySize);
  // Removing an unknown or removed ID is no error.
  void RemoveDocument(int32_t docID);
  void RemoveDocuments(const std::vector<int32_t>& docIDs);
  // Removes every live document whose ID is not in keep (ascending); how many went.
  size_t RemoveAllDocumentsBut(const std::vector<int32_t>& keep);
  // IDs handed out and no longer live, ascending.
  std::vector<int32_t> GetDeletedDocIDs();
  // Stores a compressed copy of the file at pathUtf8 with the document (kind 4 = whole
  // file). False when the ID is not live, raw files are not stored, or the file cannot be
  // read. Throws kErrDiskFull, kErrDatabase.
  bool StoreDocumentFile(int32_t docID, int32_t kind, const char* pathUtf8);
  // The stored copy of a document's file; false when there is none.
  bool GetDocumentFile(int32_t docID, std::string& bytes);

  // ---- upkeep --------------------------------------------------------------------------
  // Xapian keeps its postings ordered: sorting is never needed and Sort does nothing.
  bool SortingNeeded();
  void Sort(bool, bool);
  // Makes every change durable, atomically. Throws kErrDiskFull when the device is full
  // (uncommitted changes are then lost, committed ones kept; the index stays open and
  // usable), kErrDatabase for other failures.
  void Commit(bool = false);
  // Waits for a running archive, commits, then rewrites the index compactly into a new
  // folder swapped in atomically.
  // Throws kErrDiskFull (the old index is kept), kErrDatabase.
  void Compact();
  // The automatic compaction, for the end of an update: compacts when it is on, when the
  // documents added since the last compaction (or since the index was made) are at least half
  // of the live ones, as after a full build, and when the disk has room for a second copy.
  // True when it compacted. Throws as Compact.
  bool CompactIfDue();
  // Lowers the limits of an uncommitted batch (bytes of text, documents), so that a test
  // can reach the early commit.
  void SetBatchLimitsForTest(size_t textBytes, size_t documents);
  // The index folder and the package folder; the first one's volume holds the index.
  void GetIndexFiles(std::string& indexPathUtf8, std::string& packagePathUtf8);

  // ---- statistics (cheap: no scan) -----------------------------------------------------
  void GetStatistics(QuorvalStatistics& statistics);

  // ---- stored texts --------------------------------------------------------------------
  // One text per ID: fields fromField..toField joined by kFieldJoiner (empty fields are
  // left out of the join). An ID that is not live, or has no stored texts, gives "".
  std::vector<std::u16string> GetStoredFields(const std::vector<int32_t>& docIDs,
                                              int32_t fromField, int32_t toField);
  // All nine fields of one document (content "" when skipMainContent). Throws
  // kErrNoStoredFields when the document is not live or has no stored texts.
  std::vector<std::u16string> GetAllStoredFields(int32_t docID, bool skipMainContent);

  // ---- search --------------------------------------------------------------------------
  // The query side: running queries, the regular-expression, exact-string and filter stages,
  // excerpts and suggestions (QuorvalSearcher.h). One per engine, valid as long as it is.
  using Result = QuorvalSearcher::Result;
  using ResultList = QuorvalSearcher::ResultList;
  QuorvalSearcher& Searcher() { return *mSearcher; }

  // ---- archives ------------------------------------------------------------------------
  // Writing an archive file of the index, stopping it, the archive listener
  // (QuorvalArchives.h).
  QuorvalArchives& Archives() { return mArchives; }

private:
  Quorval();
  friend class QuorvalInternal;
  struct Impl;
  std::unique_ptr<Impl> mImpl;
  std::unique_ptr<QuorvalSearcher> mSearcher;
  QuorvalArchives mArchives{*this};
};
