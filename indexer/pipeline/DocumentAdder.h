// DocumentAdder: adds one document to the engine (its nine texts, then its packed record,
// optionally the file itself) and runs the periodic commit of a long session. Also the one
// rule for counting a document as seen by the update that runs.
// Indexer thread only; requires an open index; the engine's HierarchicalException passes on.
#pragma once

#include <cstdint>

#include "core/CrawlState.h"
#include "pipeline/DocumentToAdd.h"
#include "core/IndexerTypes.h"

class IndexerEnv;
class IndexerPort;
class NameFields;
class Quorval;
class SessionEnd;

class DocumentAdder {
public:
  // Every reference is the indexer's and outlives this; `engine` is null while no index is
  // open; the version numbers are the open index's.
  DocumentAdder(IndexerEnv& env, IndexerPort& port, CrawlState& crawl, Quorval*& engine,
                IndexSettings& settings, NameFields& nameFields, SessionEnd& sessionEnd,
                const int32_t& indexMajorVersion, const int32_t& indexMinorVersion);
  DocumentAdder(const DocumentAdder&) = delete;
  DocumentAdder& operator=(const DocumentAdder&) = delete;

  // Adds one document (nine texts, then its record); returns its new ID, or -1 when the
  // engine refused it (nothing is then stored). commitSeconds: a periodic commit's duration.
  int32_t AddToIndex(const DocumentToAdd& document, long& commitSeconds);
  // Appends docID to the seen documents when the update collects them (phase-0 session).
  void RecordSeenDocument(int32_t docID);

private:
  IndexerEnv& mEnv;
  IndexerPort& mPort;
  CrawlState& mCrawl;
  Quorval*& mQuorval;
  IndexSettings& mSettings;
  NameFields& mNameFields;
  SessionEnd& mSessionEnd;
  const int32_t& mIndexMajorVersion;
  const int32_t& mIndexMinorVersion;
};
