// The indexer's entry points into its action loop, and the one log format of an exception.
#include "main/ActionLoop.h"
#include "main/Indexer.h"
#include "bedrock/CLogFile.h"

// Forwards the Indexer's action entry points to mLoop, writes caught exceptions to the log and
// gathers the collaborators. Parts fills its record by position, so this list must keep the member
// order of IndexerParts.
IndexerParts Indexer::Parts() {
  return {mCrawl,         mQueue,     mSessionEnd, mLink,       mPackage,
          mSettingsStore, mStatus,    mService,    mExtraction, mExtractors,
          mLoop,          mLaunch,    mActionPipe, mExceptionPipe};
}

void Indexer::LogException(const HierarchicalException& exception, const char* place) {
  // Without a log the exception is dropped.
  if (!mLog) return;
  mLog->TimedLog("### HIERARCHICAL EXCEPTION CAUGHT %s ###\n", place ? place : "");
  // Passed through "%s" so that percent signs in the exception text are not read as formats.
  mLog->Log("%s", exception.LevelLines().c_str());
}

void Indexer::LogExceptionPipe() { mLoop.LogExceptionPipe(); }

void Indexer::HandleNextActionByPriority(int64_t& duration, std::string& label) {
  mLoop.HandleNextActionByPriority(duration, label);
}

void Indexer::HandleAction(IndexerAction::Action& action, std::string& label, bool& goOn) {
  mLoop.HandleAction(action, label, goOn);
}
