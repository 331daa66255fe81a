// StatusShown: everything an "IndexStatus" tree shows, gathered without building the tree, so
// that the indexer thread (which publishes the status after every turn of its loop) builds a
// new tree only when something in it changed. The turns of a busy loop far outnumber the
// changes a client could see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ArchiveUploadState.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLTree.h"

class IndexerSettingsStore;
class Quorval;
struct CrawlState;

struct StatusShown {
  QuorvalProtocol::StatusKind Status = QuorvalProtocol::StatusKind::kIdle;
  int32_t Task = 0;
  int64_t ItemsDone = 0;
  int64_t ItemsTotal = 0;
  int64_t ItemsNextPhase = 0;
  int64_t Remaining = -1;  // seconds left in the phase; -1 when it cannot be told
  std::u16string LastCrawled;
  std::string NextExtracted;  // only while an update runs
  bool OrphanFilesNotPruned = false;
  int64_t FirstUpdateStopDate = 0;
  int64_t LastUpdateStopDate = 0;
  // the engine's statistics
  int32_t DocumentCount = 0;
  int64_t IndexSize = 0;
  int64_t CompactSize = 0;
  int64_t ContentsSize = 0;
  int64_t RawFilesSize = 0;
  int32_t ArchiveStatus = 0;
  int32_t CompactStatus = 0;
  int32_t LastArchiveDate = 0;
  int64_t CurrentArchiveSize = 0;
  int64_t MissingDiskSpaceForCompact = 0;
  int32_t SanityFlags = 0;
  std::vector<std::string> PathsHavingPrivilegeError;
  ArchiveUploadState Upload;

  bool operator==(const StatusShown&) const = default;

  // What the tree for `task` shows now; `engine` may be null (no index open).
  static StatusShown Gather(int32_t task, const CrawlState& crawl,
                            const IndexerSettingsStore& store, Quorval* engine,
                            int64_t remaining, const std::string& nextExtracted);
  // The "IndexStatus" tree showing it.
  XMLTree Tree() const;
};
