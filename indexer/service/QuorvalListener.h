// QuorvalListener: the indexer's query server, a ConnectionListener on the starter settings'
// port range with the greeting "Hello Quorval" / "Welcome to Quorval" and version 4.2. Every
// accepted client gets a QuorvalCommandReceiver thread, which reads its greeting first.
//
// Made by the indexer thread into the client registry's listener slot (guarded by its listener
// mutex); deleted by CThread when its thread ends, which empties that slot. Threads: as
// ConnectionListener. Throws: the constructor throws the "NetC" level of a failed listen.
#pragma once

#include "service/ConnectionListener.h"

class IndexerPort;
class QueryService;

class QuorvalListener : public ConnectionListener {
public:
  // Binds a port of the starter settings' range; `service` and `port` must outlive it and
  // every receiver it makes.
  QuorvalListener(QueryService& service, IndexerPort& port, bool acceptRemote);
  ~QuorvalListener() override;

  bool Handshake(CNetConnection* connection) override { return ConnectionListener::Handshake(connection); }
  CThread* ProcessConnection(std::vector<CThread*>* list, CMutex* listMutex,
                             CNetConnection* connection) override;
  // The receiver greets its client itself, on its own thread.
  CThread* ProcessAdmittedConnection(std::vector<CThread*>* list, CMutex* listMutex,
                                     CNetConnection* connection,
                                     std::unique_ptr<ConnectionAdmission::Ticket> ticket) override;

private:
  QuorvalListener** mSlot;
  QueryService& mService;
  IndexerPort& mIndexerPort;
};
