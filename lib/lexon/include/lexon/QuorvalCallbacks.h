// The callback interfaces through which the index engine Quorval asks its caller (the
// indexer) about records and reports progress. The caller implements them; the engine only
// borrows the objects (they must outlive the engine's use of them).
//
// Thread rule: the engine calls every interface on the thread that called the engine,
// except QuorvalArchiveNotificationListener::ArchiveCreated, which runs on the engine's
// archive thread.
#pragma once

#include <cstdint>

class Quorval;

// Compares two records (the caller's opaque DocData bytes). The engine uses it to confirm
// a record lookup: CompareDocData(engine, key, keySize, record, recordSize) == 0 means the
// record matches the key. The key is always the FIRST argument, so a comparator that is in
// a prefix mode may answer 0 for every record whose path begins with the key's path.
class QuorvalDocDataComparator {
public:
  virtual ~QuorvalDocDataComparator() = default;
  virtual int CompareDocData(Quorval* engine, void* record1, int size1, void* record2,
                             int size2) = 0;
};

// Swaps the byte order of a record read from an index written on a machine of the other
// byte order. Never needed for indexes made here (little-endian only); kept for foreign ones.
class QuorvalDocDataSwapper {
public:
  virtual ~QuorvalDocDataSwapper() = default;
  virtual void SwapDocData(Quorval* engine, void* record, long long size) = 0;
  virtual void SwapPartialDocData(Quorval* engine, void* record, long long size,
                                  long long partialSize) {}
};

// Per-result filter of a filtering stage: Start once, then Filter once per candidate in the
// engine's order (false drops it), then Stop once, also when the stage ends early.
class QuorvalDocDataFilter {
public:
  virtual ~QuorvalDocDataFilter() = default;
  virtual void StartFilteringDocData(Quorval* engine) = 0;
  virtual bool FilterDocData(Quorval* engine, int docID, float rank, const char* record,
                             int size) = 0;
  virtual void StopFilteringDocData(Quorval* engine) = 0;
};

// Told when an archive file is complete (path in UTF-8). Runs on the engine's archive thread.
class QuorvalArchiveNotificationListener {
public:
  virtual ~QuorvalArchiveNotificationListener() = default;
  virtual void ArchiveCreated(Quorval* engine, const char* archivePathUtf8) = 0;
};

// Progress of a commit and of a search. Actions 4, 5, 6, 7 are engine phases (the caller
// reports them as phases 2 to 5); any other action is phase 1. SearchProgress returning
// false stops the search.
class QuorvalProgress {
public:
  using ProgressAction = int32_t;
  enum : ProgressAction {
    kActionOther = 1,
    kActionSearchWords = 4,
    kActionSearchRegExp = 5,
    kActionSearchExactStrings = 6,
    kActionSearchFilter = 7,
  };
  virtual ~QuorvalProgress() = default;
  virtual void CommitProgress(ProgressAction action, float fraction) {}
  virtual bool SearchProgress(ProgressAction action, float fraction) = 0;
};
