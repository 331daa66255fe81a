#include "QuorvalListener.h"

#include "Indexer.h"
#include "QuorvalCommandReceiver.h"
#include "StarterSettings.h"
#include "common/QuorvalProtocol.h"

QuorvalListener::QuorvalListener(QuorvalListener** externalRef, CMutex* mutex, Indexer* indexer,
                                 bool acceptRemote)
    : ConnectionListener(reinterpret_cast<ConnectionListener**>(externalRef), mutex,
                         indexer->GetExceptionPipe(),
                         indexer->GetStarterSettings().FirstQueryPort(),
                         indexer->GetStarterSettings().LastQueryPort(), acceptRemote, false,
                         QuorvalProtocol::greating, QuorvalProtocol::greatingAnswer,
                         QuorvalProtocol::currentMajorVersion,
                         QuorvalProtocol::currentMinorVersion),
      mSlot(externalRef),
      mIndexer(indexer) {
  SetName("QuorvalListener");
}

QuorvalListener::~QuorvalListener() {
  // CThread deletes a finished listener while it holds the slot's mutex.
  if (mSlot && *mSlot == this) *mSlot = nullptr;
}

CThread* QuorvalListener::ProcessConnection(std::vector<CThread*>* list, CMutex* listMutex,
                                            CNetConnection* connection) {
  return new QuorvalCommandReceiver(list, listMutex, mIndexer, connection);
}

CThread* QuorvalListener::ProcessAdmittedConnection(
    std::vector<CThread*>* list, CMutex* listMutex, CNetConnection* connection,
    std::unique_ptr<ConnectionAdmission::Ticket> ticket) {
  return new QuorvalCommandReceiver(list, listMutex, mIndexer, connection, std::move(ticket));
}
