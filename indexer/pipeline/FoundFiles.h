// FoundFiles: what the crawler finds, compared with the index. A "FileReference" is left
// alone, has its dates updated in place, is added by name (DocumentAdder) or queued for the
// extraction of its content (ExtractionQueue); which of these is the decision table's
// (FileRefDecision.h). A path the crawler could not read is recorded once.
// Indexer thread only; require an open index; the engine's HierarchicalException passes on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/CrawlState.h"

typedef struct _mxml_node_s mxml_node_t;
class CrawlQueue;
class DocumentAdder;
class ExtractionQueue;
class IndexerPort;
class IndexerSettingsStore;
class Quorval;

class FoundFiles {
public:
  // Every reference is the indexer's and outlives this; `engine` is null while no index is
  // open; the version numbers are the open index's. `writeConfig` writes "Config" (with the
  // process ID).
  FoundFiles(IndexerPort& port, CrawlState& crawl, Quorval*& engine,
             IndexerSettingsStore& settingsStore, CrawlQueue& queue,
             ExtractionQueue& extraction, DocumentAdder& adder,
             const int32_t& indexMajorVersion, const int32_t& indexMinorVersion,
             std::function<void()> writeConfig);
  FoundFiles(const FoundFiles&) = delete;
  FoundFiles& operator=(const FoundFiles&) = delete;

  // Compares one "FileReference" with the index and leaves it, updates its dates or adds it
  // by name. A reference without its required children is ignored.
  void HandleFileRef(mxml_node_t* fileRef, std::string& label);
  // Records a path the crawler could not read (once; "/private/var/..." never).
  void HandlePrivilegeError(mxml_node_t* error);

private:
  IndexerPort& mPort;
  CrawlState& mCrawl;
  Quorval*& mQuorval;
  IndexerSettingsStore& mSettingsStore;
  CrawlQueue& mQueue;
  ExtractionQueue& mExtraction;
  DocumentAdder& mAdder;
  const int32_t& mIndexMajorVersion;
  const int32_t& mIndexMinorVersion;
  std::function<void()> mWriteConfig;
};
