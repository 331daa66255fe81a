// Commit of the engine, shared by the session end and the periodic commit.
#include "Indexer.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "toolbelt/HierarchicalException.h"

void Indexer::Commit() {
  // Clients see "committing" for as long as the engine works; a full disk leaves that tree
  // until the next rebuild.
  PrepareGetStatus(QuorvalProtocol::kTaskCommitting);
  try {
    mQuorval->Commit(false);
    PrepareGetStatus(QuorvalProtocol::kTaskNone);
  } catch (const HierarchicalException& e) {
    if (e.CountLevels() > 0 && e.First().classCode == Quorval::kErrorClass &&
        e.First().what == Quorval::kErrDiskFull) {
      // What was committed before stays; the guard stops crawling until space returns.
      CheckAvailbleDiskSpace(true, true);
      return;
    }
    throw;
  } catch (...) {
    throw HierarchicalException::FromCurrentException();
  }
}
