// QuorvalStatistics: the statistics record of an open index, filled by
// Quorval::GetStatistics. A plain value; every count is kept up to date by the engine as it
// goes, so reading it costs no scan.
#pragma once

#include <cstdint>

struct QuorvalStatistics {
  // Archive and compaction states.
  enum : int32_t { kIdle = 0, kRunning = 1, kDone = 2, kFailed = 3, kAborted = 4 };
  // Sanity flags.
  enum : int32_t {
    kSanityWriteFailed = 0x1,   // the last commit or write failed (disk full or I/O error)
    kSanityEarlyCommit = 0x2,   // a batch grew past the buffer limit and was committed early
    // At open, a shard was found ahead of shard 0 (a commit cut short between the two) and
    // lost the documents shard 0 never committed: documentsDroppedAtOpen of them.
    kSanityShardsReconciled = 0x4,
  };

  int32_t documents = 0;           // IDs handed out so far (live + deleted)
  int32_t deletedDocuments = 0;    // of those, no longer live (active = documents - deleted)
  int64_t distinctWords = 0;       // distinct words of all fields, counted at open, compaction
                                   // and at commits (less often as the index grows)
  int64_t indexSize = 0;           // bytes of the "Index" folder at the last commit
  int64_t temporarySize = 0;       // bytes of a compaction in progress
  int64_t storedContentsSize = 0;  // compressed bytes of stored texts
  int64_t storedRawFilesSize = 0;  // compressed bytes of stored copies of files
  int32_t archiveStatus = kIdle;
  int32_t compactStatus = kIdle;
  int32_t lastArchiveDate = 0;     // seconds since 1970 of the last complete archive, 0 = none
  int64_t currentArchiveSize = 0;  // bytes written by the archive in progress or the last one
  int64_t missingDiskSpaceForCompact = 0;  // bytes short for a compaction, 0 = enough
  int32_t sanityFlags = 0;
  int32_t documentsDroppedAtOpen = 0;  // see kSanityShardsReconciled
};
