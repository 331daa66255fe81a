// QuorvalArchiver: single-file compaction of the committed index on a thread of its own.
#include "QuorvalArchiver.h"

#include "QuorvalArchiveFile.h"
#include "QuorvalShardLayout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

// Writes the archive under a temporary name and moves it into place once complete. Run calls
// ArchiveFile::Write with an AbortingCompactor, which throws ArchiveAborted out of Xapian's
// compaction when the shared ArchiveState asks for a stop. The same state carries the status, size
// and date back to the engine. The listener is told last, and only of success.
struct ArchiveAborted {};

// Xapian reports each table it copies; an abort is noticed there.
class AbortingCompactor : public Xapian::Compactor {
public:
  explicit AbortingCompactor(quorval_internal::ArchiveState& state) : mState(state) {}
  void set_status(const std::string&, const std::string&) override {
    if (mState.abort) throw ArchiveAborted();
  }

private:
  quorval_internal::ArchiveState& mState;
};

}  // namespace

QuorvalArchiver::QuorvalArchiver(CThread** externalRef, CMutex* refMutex,
                                 std::shared_ptr<quorval_internal::ArchiveState> state,
                                 std::string indexPath, std::string archivePath,
                                 QuorvalArchiveNotificationListener* listener, Quorval* engine)
    : CThread(externalRef, refMutex),
      mState(std::move(state)),
      mIndexPath(std::move(indexPath)),
      mArchivePath(std::move(archivePath)),
      mListener(listener),
      mEngine(engine) {
  SetName("QuorvalArchive");
}

void QuorvalArchiver::Run() {
  std::string part = mArchivePath + ".part";
  std::error_code ec;
  std::filesystem::remove(part, ec);
  bool written = false;
  // A reader of a database that is being written can lose its revision; start over then.
  for (int attempt = 0; attempt < 5 && !written && !mState->abort; ++attempt) {
    try {
      AbortingCompactor compactor(*mState);
      quorval_internal::ArchiveFile::Write(quorval_internal::ShardLayout::ShardPaths(mIndexPath),
                                           part, compactor);
      written = true;
    } catch (const Xapian::DatabaseModifiedError&) {
      std::filesystem::remove(part, ec);
    } catch (const ArchiveAborted&) {
      // Leaves the partial file to the cleanup after the loop, which also sets kAborted.
      break;
    } catch (...) {
      std::filesystem::remove(part, ec);
      mState->status = QuorvalStatistics::kFailed;
      return;
    }
  }
  // The flag is tested once more, so an abort that arrives after the last table still discards the
  // finished file.
  if (!written || mState->abort) {
    std::filesystem::remove(part, ec);
    mState->status = mState->abort ? QuorvalStatistics::kAborted : QuorvalStatistics::kFailed;
    return;
  }
  // An archive holds everything of the index: for its owner's eyes only.
  std::filesystem::permissions(part, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write, ec);
  // The ".part" file lies in the same folder, so the rename replaces an earlier archive in one
  // step: until then the old one stays usable.
  std::filesystem::rename(part, mArchivePath, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    mState->status = QuorvalStatistics::kFailed;
    return;
  }
  mState->size = int64_t(std::filesystem::file_size(mArchivePath, ec));
  mState->lastDate = int32_t(std::time(nullptr));
  // Set after size and date, so that whoever sees kDone finds the values of this archive.
  mState->status = QuorvalStatistics::kDone;
  // Runs on the archive thread. A listener must not close the engine from here, since Close waits
  // for this very thread. What it throws is dropped, as the archive is already complete.
  if (mListener) {
    try {
      mListener->ArchiveCreated(mEngine, mArchivePath.c_str());
    } catch (...) {
    }
  }
}
