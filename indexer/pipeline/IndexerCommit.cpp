// Commit of the engine, shared by the session end and the periodic commit.
#include "pipeline/CrawlQueue.h"
#include "core/IndexerPort.h"
#include "pipeline/SessionEnd.h"
#include "bedrock/CLogFile.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "toolbelt/HierarchicalException.h"

bool SessionEnd::NoteDiskFullWhileWriting(const HierarchicalException& e) {
  CLogFile* log = mPort.GetLog();
  if (!(e.CountLevels() > 0 && e.First().classCode == Quorval::kErrorClass &&
        e.First().what == Quorval::kErrDiskFull))
    return false;
  // The engine went back to its last commit: what the session wrote since is gone, and the
  // session end must not count it as indexed.
  mCrawl.SessionWriteFailed = true;
  mCrawl.LastCommitFailed = true;
  if (log) log->TimedLog("### Writing to the index failed, the disk is full: %s ###\n", e.First().name.c_str());
  mQueue.CheckAvailbleDiskSpace(true, true);
  return true;
}

bool SessionEnd::Commit() {
  // Clients see "committing" for as long as the engine works; a full disk leaves that tree
  // until the next rebuild.
  mHooks.prepareGetStatus(QuorvalProtocol::kTaskCommitting);
  try {
    mQuorval->Commit(false);
    mHooks.prepareGetStatus(QuorvalProtocol::kTaskNone);
    mCrawl.LastCommitFailed = false;
    return true;
  } catch (const HierarchicalException& e) {
    // What was committed before stays; the guard stops crawling until space returns.
    if (NoteDiskFullWhileWriting(e)) return false;
    throw;
  } catch (...) {
    throw HierarchicalException::FromCurrentException();
  }
}
