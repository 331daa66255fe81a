// The indexer's archives: its settings handed to the IndexArchiver, the archive command,
// "archive after update", "AbortArchive" and the archive commands of a client.
#include "main/IndexerArchiveSide.h"

#include "core/CrawlState.h"
#include "core/IndexArchiver.h"
#include "core/IndexerPort.h"
#include "core/IndexerTypes.h"
#include "core/LaunchData.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "toolbelt/ErrorClasses.h"

// Archive requests from the update step, from clients and from the end of a session meet in
// HandleArchive, which needs an open engine and throws without one. ArchiveAfterUpdate archives at
// once when the crawl is idle and otherwise leaves a request in the archiver, which
// ArchiveIfUpdateDone takes up later. The client calls and the deferred archive catch and log what
// HandleArchive throws, while ArchiveAfterUpdate lets it pass to its caller. Construction only
// binds references.
IndexerArchiveSide::IndexerArchiveSide(IndexerPort& port, CPipe<std::exception*>& exceptionPipe,
                                       CPipe<IndexerAction::Action>& actionPipe, Quorval*& engine,
                                       const LaunchData& launch, const IndexSettings& settings,
                                       const CrawlState& crawl)
    : mPort(port),
      mExceptionPipe(exceptionPipe),
      mActionPipe(actionPipe),
      mQuorval(engine),
      mLaunch(launch),
      mSettings(settings),
      mCrawl(crawl) {}

// Defined here because the header only forward-declares IndexArchiver, and the unique_ptr needs
// the complete type to delete it.
IndexerArchiveSide::~IndexerArchiveSide() = default;

IndexArchiver& IndexerArchiveSide::Archiver() {
  if (!mArchiver) mArchiver = std::make_unique<IndexArchiver>(&mExceptionPipe, &mActionPipe);
  return *mArchiver;
}

void IndexerArchiveSide::HandleArchive() {
  if (!mQuorval) {
    throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kNotOpen,
                                IndexerErrors::kIndexNeeded);
  }
  Archiver().HandleArchive(*mQuorval, IndexArchiver::SettingsOf(mLaunch.IndexPath, mSettings));
}

void IndexerArchiveSide::AbortArchive() {
  Archiver().Abort(mQuorval, IndexArchiver::SettingsOf(mLaunch.IndexPath, mSettings));
}

void IndexerArchiveSide::ArchiveAfterUpdate() {
  // The archive holds the update: it is made once the update's sessions are all done.
  if (mCrawl.Queue.empty() && mCrawl.StatusCode == QuorvalProtocol::StatusKind::kIdle) {
    HandleArchive();
  } else {
    Archiver().SetArchiveAfterUpdate(true);
  }
}

void IndexerArchiveSide::ArchiveIfUpdateDone() {
  // Tests the pointer instead of calling Archiver(), which would make an archiver just for this
  // check. A waiting request is set through Archiver(), so without one nothing can be waiting.
  if (!mArchiver || mCrawl.StatusCode != QuorvalProtocol::StatusKind::kIdle ||
      !mCrawl.Queue.empty()) {
    return;
  }
  // Taken only after the idle test, so a check made while sessions still run leaves the request in
  // place.
  if (!mArchiver->TakeArchiveAfterUpdate()) return;
  try {
    HandleArchive();
  } catch (...) {
    mPort.LogException(HierarchicalException::FromCurrentException(), "HandleArchive");
  }
}

bool IndexerArchiveSide::StartArchiveForClient() {
  try {
    HandleArchive();
    return true;
  } catch (...) {
    mPort.LogException(HierarchicalException::FromCurrentException(), "ArchiveIndex");
    return false;
  }
}

bool IndexerArchiveSide::AbortArchiveForClient() {
  try {
    AbortArchive();
    return true;
  } catch (...) {
    mPort.LogException(HierarchicalException::FromCurrentException(), "AbortArchive");
    return false;
  }
}

void IndexerArchiveSide::StopUploader() {
  if (mArchiver) mArchiver->StopUploader();
}
