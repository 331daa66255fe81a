// The Indexer's side of archives: its settings handed to the IndexArchiver, the archive
// command, "archive after update" and "AbortArchive".
#include "IndexArchiver.h"
#include "Indexer.h"
#include "lexon/Quorval.h"
#include "toolbelt/ErrorClasses.h"

IndexArchiver& Indexer::Archiver() {
  if (!mArchiver) mArchiver = std::make_unique<IndexArchiver>(&mExceptionPipe, &mActionPipe);
  return *mArchiver;
}

void Indexer::HandleArchive() {
  if (!mQuorval) throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kNotOpen, IndexerErrors::kIndexNeeded);
  Archiver().HandleArchive(*mQuorval, IndexArchiver::SettingsOf(mLaunch.IndexPath, Settings()));
}

void Indexer::AbortArchive() {
  Archiver().Abort(mQuorval, IndexArchiver::SettingsOf(mLaunch.IndexPath, Settings()));
}

void Indexer::ArchiveAfterUpdate() {
  // The archive holds the update: it is made once the update's sessions are all done.
  if (mCrawl.Queue.empty() && mCrawl.StatusCode == QuorvalProtocol::StatusKind::kIdle) {
    HandleArchive();
  } else {
    Archiver().SetArchiveAfterUpdate(true);
  }
}

void Indexer::ArchiveIfUpdateDone() {
  if (!mArchiver || mCrawl.StatusCode != QuorvalProtocol::StatusKind::kIdle || !mCrawl.Queue.empty()) return;
  if (!mArchiver->TakeArchiveAfterUpdate()) return;
  try {
    HandleArchive();
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "HandleArchive");
  }
}
