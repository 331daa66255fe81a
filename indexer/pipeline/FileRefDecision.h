// FileRefDecision: what the indexer does with one found file, given what the index holds.
//
// A pure function of its inputs (no engine, no settings), so that the indexer thread's
// handling of a "FileReference" and its tests share one table. Also the extraction time-out
// rule. Nothing here throws; any thread.
#pragma once

#include <cstdint>
#include <vector>

struct FileRefFacts {
  bool found = false;             // the path is in the index
  bool extractable = false;       // after the ignored-files lists were applied
  bool changed = false;           // modification date, size or (when compared) attribute date
  bool contentIndexed = false;    // the stored record's flag
  bool sessionAtFront = false;    // the crawl queue's front element is a crawl session
  int32_t phase = 0;              // that session's phase (0 single, 1 names, 2 contents)
  bool fileTypesUnchanged = true; // the location's FileTypes equals its LastIndexedFileTypes
};

enum class FileRefOutcome {
  Nothing,            // leave the index as it is
  AddByName,          // new document, name only
  QueueExtraction,    // new or existing document; an existing one is replaced on arrival
  DateOnlyUpdate,     // rewrite the stored dates and size in place
  RemoveAndAddByName, // drop the old version, add the name
};

struct FileRefDecision {
  int caseNumber = 0;             // row of the decision table, 1..12 (for logs and tests)
  FileRefOutcome outcome = FileRefOutcome::Nothing;
  bool storeRawFile = false;      // meaningful for the two "by name" outcomes
  bool countsForNextPhase = false;// adds to the items of the contents phase
  bool stillIndexed = false;      // a found document stays under its ID (seen documents)
  // Per-file log lines, in order: those written while deciding, then those after.
  std::vector<const char*> lines;
};

FileRefDecision DecideFileRef(const FileRefFacts& facts);

// Whether the attribute date takes part in "changed": only on indexes of format 2.2 or later
// and when the "IgnoreAttributesModificationDate" option is off.
bool CompareAttributeDate(uint32_t formatMajor, uint32_t formatMinor, bool ignoreAttributeDate);

// Seconds an extractor may spend on a file of `size` bytes: `secondsPerMegabyte` scaled by
// the size, raised to `minSeconds`, then capped at `maxSeconds` (the cap wins when the two
// bounds cross).
int ExtractionTimeout(long long size, int32_t secondsPerMegabyte, int32_t minSeconds,
                      int32_t maxSeconds);
