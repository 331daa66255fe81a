/*
 * Supplies the listener for the indexer's query clients: the base class gets the port range,
 * greeting and version and accepts connections, while the two factory methods turn each accepted
 * connection into a receiver thread. The listener also keeps the address of its registry slot, so
 * that it can empty it when it goes.
 */
#include "service/QuorvalListener.h"

#include "service/QueryService.h"
#include "service/QuorvalCommandReceiver.h"
#include "service/StarterSettings.h"
#include "common/QuorvalProtocol.h"

// The base is constructed before any member here, so its arguments come from the parameters, not
// from mService or mSlot.
QuorvalListener::QuorvalListener(QueryService& service, IndexerPort& port, bool acceptRemote)
    : ConnectionListener(reinterpret_cast<ConnectionListener**>(service.Clients().ListenerSlot()),
                         &service.Clients().ListenerMutex(), port,
                         service.Starter().FirstQueryPort(), service.Starter().LastQueryPort(),
                         acceptRemote, false, QuorvalProtocol::greating,
                         QuorvalProtocol::greatingAnswer, QuorvalProtocol::currentMajorVersion,
                         QuorvalProtocol::currentMinorVersion),
      mSlot(service.Clients().ListenerSlot()),
      mService(service),
      mIndexerPort(port) {
  SetName("QuorvalListener");
}

// Comparing the slot with this object leaves a different listener stored there untouched.
QuorvalListener::~QuorvalListener() {
  // CThread deletes a finished listener while it holds the slot's mutex.
  if (mSlot && *mSlot == this) *mSlot = nullptr;
}

CThread* QuorvalListener::ProcessConnection(std::vector<CThread*>* list, CMutex* listMutex,
                                            CNetConnection* connection) {
  // No ticket is passed, so the receiver does not greet the client itself.
  return new QuorvalCommandReceiver(list, listMutex, mIndexerPort, mService, connection);
}

CThread* QuorvalListener::ProcessAdmittedConnection(
    std::vector<CThread*>* list, CMutex* listMutex, CNetConnection* connection,
    std::unique_ptr<ConnectionAdmission::Ticket> ticket) {
  return new QuorvalCommandReceiver(list, listMutex, mIndexerPort, mService, connection,
                                    std::move(ticket));
}
