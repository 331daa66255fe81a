// The archive commands a client sends ("ArchiveIndex", "AbortArchive"): the reply's "Success"
// says whether the archive could be asked for or stopped; the log says why not.
#include "Indexer.h"
#include "toolbelt/HierarchicalException.h"

bool Indexer::StartArchiveForClient() {
  try {
    HandleArchive();
    return true;
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "ArchiveIndex");
    return false;
  }
}

bool Indexer::AbortArchiveForClient() {
  try {
    AbortArchive();
    return true;
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "AbortArchive");
    return false;
  }
}
