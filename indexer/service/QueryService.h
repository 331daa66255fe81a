// QueryService: the indexer's query service. It owns the client registry with the query
// listener's slot, the starter settings and their watcher, the index's identity toward its
// clients (index ID, local login key), and the three command handlers: the search, the
// document commands and the admin commands. It answers "GetIndexInfo" and "Login" itself and
// applies the login test to every other query command.
//
// Owned by the Indexer, which hands it its port, what the service reads of the index
// (ServiceHost) and what admin commands change (AdminActions). Threads: the handlers and the
// start and stop methods are the indexer thread's; the command receivers, the listener and
// the watcher reach the registry, the starter settings, the identity and the search state from
// their own threads (each as its class says).
#pragma once

#include <cstdint>
#include <string>

#include "service/AdminCommands.h"
#include "service/ClientRegistry.h"
#include "service/DocumentCommands.h"
#include "service/SearchService.h"
#include "service/StarterSettings.h"
#include "common/QuorvalProtocol.h"

class AdminActions;
class IndexerDocDataCallbacks;
class IndexerPort;
class QuorvalCommandReceiver;
class ServiceHost;
class StarterSettingsWatcher;
namespace IndexerAction {
struct Action;
}

class QueryService {
public:
  // Every reference must outlive the service. `docData` is the record comparator the index
  // was opened with.
  QueryService(IndexerPort& port, ServiceHost& host, AdminActions& actions,
               IndexerDocDataCallbacks& docData);
  QueryService(const QueryService&) = delete;
  QueryService& operator=(const QueryService&) = delete;

  ClientRegistry& Clients() { return mClients; }
  StarterSettings& Starter() { return mStarterSettings; }
  SearchService& Search() { return mSearch; }
  DocumentCommands& Documents() { return mDocuments; }
  AdminCommands& Admin() { return mAdmin; }
  // The cached status and settings trees the receivers answer from.
  ServiceHost& Host() { return mHost; }

  // The index's ID in the starter settings and the key a local launcher logs in with (from
  // the params file; the key is never logged). Set before the listener starts.
  int32_t IndexID() const { return mIndexID; }
  void SetIndexID(int32_t id) { mIndexID = id; }
  void SetLocalLoginKey(const std::string& key) { mLocalLoginKey = key; }
  // The listener's port; 0 before it starts.
  uint16_t QueryPort() const { return mQueryPort; }

  // Start-up: reads the starter settings and starts their watcher. Throws what the thread
  // start throws.
  void StartStarterSettings();
  // Start-up: makes and starts the query listener; its port goes into QueryPort. Throws the
  // "NetC" level of a failed listen.
  void StartQueryListener();
  // Shutdown: asks the listener to stop (the caller then waits for its slot to empty).
  void AbortQueryListener() { mClients.AbortListener(); }
  // Action kStarterSettingsFileChanged: re-reads them and applies the remote permission.
  void HandleStarterSettingsChanged(std::string& label);

  // One query action: the login test, then its command. Replies go to the client's result
  // pipe. Exceptions of the starter settings and the random service pass on (no reply).
  void HandleQuery(IndexerAction::Action& action, std::string& label, bool& goOn);
  void GetIndexInfo(int32_t tag, QuorvalCommandReceiver* client);
  void Login(int32_t tag, IndexerAction::Action& action);
  // The "LoginType" of "IndexInfo": 2 when users are defined, 1 for an anonymous login, 3
  // when no login is needed.
  QuorvalProtocol::LoginType LoginType();

private:
  IndexerPort& mPort;
  ServiceHost& mHost;
  ClientRegistry mClients;
  StarterSettings mStarterSettings;
  StarterSettingsWatcher* mStarterSettingsWatcher = nullptr;
  SearchService mSearch;
  DocumentCommands mDocuments;
  AdminCommands mAdmin;
  int32_t mIndexID = 0;
  std::string mLocalLoginKey;
  uint16_t mQueryPort = 0;
};
