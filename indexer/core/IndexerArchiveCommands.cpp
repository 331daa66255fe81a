// The archive commands a client sends ("ArchiveIndex", "AbortArchive"). Archives are not
// built into this indexer yet: both answer a failure, and the log says why, rather than
// report an archive that was never written.
#include "Indexer.h"
#include "bedrock/CLogFile.h"

bool Indexer::StartArchiveForClient() {
  if (mLog) mLog->TimedLog("Archive requested; archives are not available\n");
  return false;
}

bool Indexer::AbortArchiveForClient() {
  if (mLog) mLog->TimedLog("Archive abort requested; archives are not available\n");
  return false;
}
