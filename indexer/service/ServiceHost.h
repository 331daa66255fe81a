// ServiceHost: what the query service asks of the rest of the indexer: the open index, its
// settings, a fresh extraction for a client's content request, and the cached status and
// settings trees. The Indexer implements it; the service's parts hold it, never the Indexer.
//
// Threads: the index methods are the indexer thread's (the service calls them from its
// handlers there); the cached trees are safe for concurrent access (each has its own mutex).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/IndexerDocData.h"
#include "quorvalopen/XMLTree.h"

typedef struct _mxml_node_s mxml_node_t;
class Quorval;
class QuorvalCommandReceiver;
struct IndexSettings;

class ServiceHost {
public:
  virtual ~ServiceHost() = default;

  // ---- indexer thread ----
  // The open engine; null while no index is open.
  virtual Quorval* ServedEngine() = 0;
  // The record format version of the open index.
  virtual int32_t ServedIndexMajorVersion() = 0;
  virtual int32_t ServedIndexMinorVersion() = 0;
  // The live settings (locations, what the index stores).
  virtual const IndexSettings& ServedSettings() = 0;
  // The index package path (the starter settings know the index by it).
  virtual const std::string& ServedIndexPath() = 0;
  // Asks a fresh extraction of `path` (`size` bytes); its result answers `client`'s content
  // request `tag`.
  virtual void ExtractForClient(const std::string& path, long long size,
                                QuorvalCommandReceiver* client, int32_t tag) = 0;

  // ---- any thread ----
  // Copies of the cached trees (empty "IndexStatus" / "IndexSettings" elements before the
  // first build).
  virtual XMLTree CopyStatusNode() = 0;
  virtual XMLTree CopySettingsNode() = 0;
  // The cached settings tree becomes a copy of `node`'s "IndexSettings".
  virtual void ReplaceSettingsNodeByCopy(mxml_node_t* node) = 0;

  // The open engine; throws ("Indx", 2, 2) when no index is open. Indexer thread.
  Quorval& OpenEngine();
  // The record of a live document, unpacked into fields that point into buffer; false when
  // the ID names none. Throws as OpenEngine and the engine. Indexer thread.
  bool ReadDocData(int32_t id, std::vector<char>& buffer, IndexerDocData::Fields& fields);
};
