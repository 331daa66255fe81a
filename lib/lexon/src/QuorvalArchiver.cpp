// QuorvalArchiver: single-file compaction of the committed index on a thread of its own.
#include "QuorvalArchiver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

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
      // Made private before Xapian writes into it (it keeps the mode of a file it truncates).
      const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
      Xapian::Database source(mIndexPath);
      AbortingCompactor compactor(*mState);
      source.compact(part, Xapian::DBCOMPACT_SINGLE_FILE | Xapian::DBCOMPACT_NO_RENUMBER, 0,
                     compactor);
      written = true;
    } catch (const Xapian::DatabaseModifiedError&) {
      std::filesystem::remove(part, ec);
    } catch (const ArchiveAborted&) {
      break;
    } catch (...) {
      std::filesystem::remove(part, ec);
      mState->status = QuorvalStatistics::kFailed;
      return;
    }
  }
  if (!written || mState->abort) {
    std::filesystem::remove(part, ec);
    mState->status = mState->abort ? QuorvalStatistics::kAborted : QuorvalStatistics::kFailed;
    return;
  }
  // An archive holds everything of the index: for its owner's eyes only.
  std::filesystem::permissions(part, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write, ec);
  std::filesystem::rename(part, mArchivePath, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    mState->status = QuorvalStatistics::kFailed;
    return;
  }
  mState->size = int64_t(std::filesystem::file_size(mArchivePath, ec));
  mState->lastDate = int32_t(std::time(nullptr));
  mState->status = QuorvalStatistics::kDone;
  if (mListener) {
    try {
      mListener->ArchiveCreated(mEngine, mArchivePath.c_str());
    } catch (...) {
    }
  }
}

void Quorval::RestoreArchive(const char* archivePathUtf8, const char* packagePathUtf8,
                             const char* indexName) {
  namespace fs = std::filesystem;
  if (!archivePathUtf8 || !*archivePathUtf8 || !packagePathUtf8 || !*packagePathUtf8)
    quorval_internal::Fail(kErrBadArgument, 42, "no archive or package path");
  const std::string package = packagePathUtf8;
  const std::string target = package + "/" + (indexName && *indexName ? indexName : "Index");
  std::error_code ec;
  if (fs::exists(target, ec))
    quorval_internal::Fail(kErrArchive, 42, "the index exists already: " + target);
  fs::create_directories(package, ec);
  fs::permissions(package, fs::perms::owner_all, ec);
  const std::string part = target + ".restoring";
  fs::remove_all(part, ec);
  try {
    Xapian::Database archive(archivePathUtf8);
    archive.compact(part, Xapian::DBCOMPACT_NO_RENUMBER | Xapian::DB_BACKEND_GLASS);
  } catch (const Xapian::Error& e) {
    fs::remove_all(part, ec);
    if (e.get_error_string() && std::string(e.get_error_string()).find("space") != std::string::npos)
      quorval_internal::Fail(kErrDiskFull, 42, e.get_msg());
    quorval_internal::Fail(kErrArchive, 42, "cannot restore " + std::string(archivePathUtf8) +
                                                ": " + e.get_msg());
  }
  fs::permissions(part, fs::perms::owner_all, ec);
  for (const auto& entry : fs::directory_iterator(part, ec))
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, ec);
  fs::rename(part, target, ec);
  if (ec) {
    fs::remove_all(part, ec);
    quorval_internal::Fail(kErrArchive, 42, "cannot move the restored index into place");
  }
}

int64_t Quorval::ArchiveDocumentCount(const char* archivePathUtf8) {
  if (!archivePathUtf8) return -1;
  try {
    Xapian::Database archive(archivePathUtf8);
    return int64_t(archive.get_doccount());
  } catch (const Xapian::Error&) {
    return -1;
  }
}
