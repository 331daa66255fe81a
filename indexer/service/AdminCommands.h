// AdminCommands: the admin commands of the query service ("QuorvalAdmin" children queued by
// a command receiver): their dispatch, field checks and "QuorvalAdminResult" replies, and the
// garbage-document report. What changes the indexer itself (quit, update, settings, archive)
// it asks of its AdminActions.
//
// A command whose fields are present but of the wrong type is answered "Success" false and
// changes nothing: a client that sends "Tag" as a word or "UniqueWordsCount" as a name gets
// told, rather than a command run with made-up values.
//
// Owned by the QueryService. Indexer thread only; the engine's and the actions' exceptions
// pass on (no reply).
#pragma once

#include <cstdint>
#include <string>

#include "quorvalopen/XMLTree.h"

class AdminActions;
class ClientRegistry;
class IndexerPort;
class ServiceHost;
namespace IndexerAction {
struct Action;
}

class AdminCommands {
public:
  AdminCommands(IndexerPort& port, ClientRegistry& clients, ServiceHost& host,
                AdminActions& actions);
  AdminCommands(const AdminCommands&) = delete;
  AdminCommands& operator=(const AdminCommands&) = delete;

  // Runs one admin action (its tree is the command) and answers its client, if still there.
  void HandleAdmin(IndexerAction::Action& action, std::string& label, bool& goOn);
  // The "GarbageDocuments" element: "Tag", then "Path" and "GarbageFactor" per document the
  // engine reports.
  XMLTree FindGarbageDocuments(int32_t tag, int32_t uniqueWordsCount);

private:
  IndexerPort& mPort;
  ClientRegistry& mClients;
  ServiceHost& mHost;
  AdminActions& mActions;
};
