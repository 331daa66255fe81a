// The Indexer's side of archives: its settings handed to the IndexArchiver, the archive
// command, "archive after update" and "AbortArchive".
#include "IndexArchiver.h"
#include "Indexer.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"

namespace {

IndexArchiver::Settings ArchiveSettingsOf(const std::string& packagePath,
                                          const Indexer::IndexSettings& s) {
  IndexArchiver::Settings out;
  out.packagePath = packagePath;
  out.archiveFolder = CUTFConverter::ToUTF8(s.ArchivePath);
  out.action = s.ArchiveAction;
  out.scriptPath = s.ArchiveActionScriptPath;
  out.server = s.ArchiveActionServer;
  out.user = s.ArchiveActionUsername;
  out.password = s.ArchiveActionPassword;
  out.port = s.ArchiveActionPort;
  out.uploadPath = s.ArchiveActionUploadPath;
  return out;
}

}  // namespace

// Creates the archiver on first use and hands it the addresses of two pipes of this Indexer, so
// those have to live as long as it does.
IndexArchiver& Indexer::Archiver() {
  if (!mArchiver) mArchiver = std::make_unique<IndexArchiver>(&mExceptionPipe, &mActionPipe);
  return *mArchiver;
}

void Indexer::HandleArchive() {
  if (!mQuorval) throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kNotOpen, IndexerErrors::kIndexNeeded);
  Archiver().HandleArchive(*mQuorval, ArchiveSettingsOf(mIndexPath, mSettings));
}

void Indexer::ArchiveCreated(Quorval* engine, const char* archivePathUtf8) {
  Archiver().ArchiveCreated(engine, archivePathUtf8);
}

void Indexer::UpdateCatalog(const std::u16string& folder) {
  IndexArchiver::UpdateCatalog(CUTFConverter::ToUTF8(folder));
}

// Passes the engine as a pointer that may be null: an abort still stops uploads and scripts when
// there is no engine, where HandleArchive throws.
void Indexer::AbortArchive() { Archiver().Abort(mQuorval, ArchiveSettingsOf(mIndexPath, mSettings)); }

// Does not create an archiver just to answer; the result is null until something else has needed
// one.
ArchiveUploader* Indexer::GetArchiveUploader() {
  return mArchiver ? mArchiver->GetArchiveUploader() : nullptr;
}

void Indexer::ArchiveAfterUpdate() {
  // The archive holds the update: it is made once the update's sessions are all done.
  if (mCrawlerQueue.empty() && mStatusCode == QuorvalProtocol::StatusKind::kIdle) {
    // Errors of an archive made at once reach the caller, unlike those in ArchiveIfUpdateDone.
    HandleArchive();
  } else {
    Archiver().SetArchiveAfterUpdate(true);
  }
}

void Indexer::ArchiveIfUpdateDone() {
  // Tested before the flag is taken, because taking it clears it: a call while sessions still run
  // would otherwise lose the pending archive.
  if (!mArchiver || mStatusCode != QuorvalProtocol::StatusKind::kIdle || !mCrawlerQueue.empty()) return;
  if (!mArchiver->TakeArchiveAfterUpdate()) return;
  // The flag is already cleared here, so a failed archive is logged and not tried again at the
  // next call.
  try {
    HandleArchive();
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "HandleArchive");
  }
}
