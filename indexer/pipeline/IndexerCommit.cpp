// Commit of the engine, shared by the session end and the periodic commit.
#include "Indexer.h"
#include "lexon/Quorval.h"
#include "toolbelt/HierarchicalException.h"

void Indexer::Commit() {
  try {
    mQuorval->Commit(false);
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
