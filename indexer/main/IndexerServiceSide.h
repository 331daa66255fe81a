// IndexerServiceSide: the indexer as the query service sees it. Answers what the service reads
// of the open index and the cached trees (ServiceHost) and does what an admin command asks
// beyond the service (AdminActions), each by one step of the Indexer it belongs to, so the
// service's parts hold this face and never the Indexer.
//
// Threads: as ServiceHost and AdminActions say (the index and the admin actions on the indexer
// thread, the cached trees from any thread).
#pragma once

#include <cstdint>
#include <string>

#include "service/AdminActions.h"
#include "service/ServiceHost.h"

class Indexer;

class IndexerServiceSide : public ServiceHost, public AdminActions {
public:
  explicit IndexerServiceSide(Indexer& indexer) : mIndexer(indexer) {}
  IndexerServiceSide(const IndexerServiceSide&) = delete;
  IndexerServiceSide& operator=(const IndexerServiceSide&) = delete;

  // ServiceHost
  Quorval* ServedEngine() override;
  int32_t ServedIndexMajorVersion() override;
  int32_t ServedIndexMinorVersion() override;
  const IndexSettings& ServedSettings() override;
  const std::string& ServedIndexPath() override;
  void ExtractForClient(const std::string& path, long long size, QuorvalCommandReceiver* client,
                        int32_t tag) override;
  XMLTree CopyStatusNode() override;
  XMLTree CopySettingsNode() override;
  void ReplaceSettingsNodeByCopy(mxml_node_t* node) override;

  // AdminActions
  void RequestQuit() override;
  void RefreshStatus() override;
  void RefreshSettings() override;
  void UpdateIndex() override;
  void AbortUpdate() override;
  bool StartArchiveForClient() override;
  bool AbortArchiveForClient() override;
  void HandleResetPathsHavingPrivilegeError() override;
  bool HandleSetSettings(mxml_node_t* command) override;
  void HandleUpdatePath(mxml_node_t* command) override;

private:
  Indexer& mIndexer;
};
