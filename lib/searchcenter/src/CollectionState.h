// CollectionState: what the engine knows of one index's administration: the figures of its
// last "IndexStatus", its copy of the "IndexSettings" tree (edited by the collection-settings
// calls, sent back by QVSetCollectionSettings), and the last garbage-document list.
//
// Owned by the AdminChannel, one per index source. REQUIRES: the engine lock for every
// member; the texts handed out by the getters live in `returned` until the next getter call.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "quorvalopen/XMLTree.h"
#include "searchcenter/QVTypes.h"

// The figures of one "IndexStatus" tree, as the progress record gives them.
struct ProgressFacts {
  int32_t state = 0;  // 0: nothing known yet (or not connected)
  int32_t subState = 0;
  int32_t total = 0;
  int32_t done = 0;
  int32_t eligible = 0;
  std::string nextFile;
  int32_t remainingSeconds = 0;
  int32_t lastUpdate = 0;
  int32_t documentCount = 0;
  int32_t indexSizeKiB = 0;
  int32_t compactCopySizeKiB = 0;
  int32_t storedContentsSizeKiB = 0;
  int32_t storedDocumentsSizeKiB = 0;
  int32_t archiveState = 0;
  int32_t compactStatus = 0;
  int32_t archiveDate = 0;
  int32_t archivedKiB = 0;
  int32_t missingFreeSpaceKiB = 0;
  int32_t healthFlags = 0;
  int32_t uploadState = 0;
  int32_t uploadFailureReason = 0;
  int32_t uploadErrorCode = 0;
  std::string uploadErrorText;
  int64_t uploadedBytes = 0;
  int64_t uploadTotalBytes = 0;
  std::vector<std::string> privilegeErrorPaths;

  // Reads an "IndexStatus" element (missing children read as 0 / empty).
  static ProgressFacts FromStatus(mxml_node_t* status);
  // Fills the caller's record; its list of strings is replaced.
  void Fill(QVIndexingProgress& progress) const;
};

struct CollectionState {
  ProgressFacts progress;
  bool statusKnown = false;
  uint32_t statusGeneration = 0;  // counts the statuses read so far
  int64_t statusAskedAt = 0;      // steady seconds of the last status request of the engine's own

  XMLTree settings;                 // the "IndexSettings" element; null until read
  uint32_t settingsGeneration = 0;  // counts the settings read so far
  std::vector<QVGarbageDocument> garbage;
  bool garbageKnown = false;
  int32_t garbageMax = 0;

  std::map<int, std::string> returned;  // texts handed out, by getter slot
  const char* Return(int slot, std::string text) {
    std::string& kept = returned[slot];
    kept = std::move(text);
    return kept.c_str();
  }
};
