// QuorvalArchives: an engine's archive files: writing one (on the archive thread,
// QuorvalArchiver), stopping it, restoring an index from one, counting its documents.
#include "QuorvalArchiveFile.h"
#include "QuorvalArchiver.h"
#include "QuorvalInternal.h"
#include "QuorvalShardLayout.h"
#include "QuorvalUpkeepSteps.h"

#include "bedrock/StMutexLocker.h"
#include "toolbelt/HierarchicalException.h"

#include <filesystem>
#include <string>

using namespace quorval_internal;

// Starts, stops and awaits the archive thread, and turns archive files back into indexes. The
// thread pointer in the engine's Impl, guarded by archiveMutex, tells whether an archive is being
// written; the ArchiveState beside it carries the abort request and the result. Restoring and
// counting work from paths alone and use no open index.
QuorvalArchives::QuorvalArchives(Quorval& engine) : mEngine(engine) {}

void QuorvalArchives::SetArchiveNotificationListener(
    QuorvalArchiveNotificationListener* listener) {
  QuorvalInternal::Of(mEngine).listener = listener;
}

void QuorvalArchives::Archive(const char* archivePathUtf8) {
  auto& m = QuorvalInternal::Of(mEngine);
  m.Db();
  if (!archivePathUtf8 || !*archivePathUtf8)
    Fail(Quorval::kErrBadArgument, kWhenArchive, "no archive path");
  // Held from the test until the thread has started, so two callers cannot both find no thread and
  // start one.
  StMutexLocker lock(m.archiveMutex);
  if (m.archiveThread)
    Fail(Quorval::kErrArchive, kWhenArchive, "an archive is being written already");
  // An earlier AbortArchive leaves the flag set, and Run would give up before its first attempt.
  // The state is reset before Start, so it cannot overwrite what a quick thread reports.
  m.archive->abort = false;
  m.archive->status = QuorvalStatistics::kRunning;
  m.archive->size = 0;
  auto* thread = new QuorvalArchiver(&m.archiveThread, &m.archiveMutex, m.archive, m.indexPath,
                                     archivePathUtf8, m.listener, &mEngine);
  m.archiveThread = thread;
  try {
    thread->Start();
  } catch (...) {
    // A thread that never started cannot clear the pointer; left set, it would keep WaitForArchive
    // looping forever.
    m.archiveThread = nullptr;
    delete thread;
    m.archive->status = QuorvalStatistics::kFailed;
    throw;
  }
}

// Only asks for the stop: the thread notices at the next table Xapian reports, so this can take a
// while. Without a thread it returns at once.
void QuorvalArchives::AbortArchive() {
  QuorvalInternal::Of(mEngine).archive->abort = true;
  WaitForArchive();
}

void QuorvalArchives::WaitForArchive() {
  auto& m = QuorvalInternal::Of(mEngine);
  for (;;) {
    {
      // The lock covers just the look at the pointer and is released before the sleep, so the
      // ending thread can take the mutex.
      StMutexLocker lock(m.archiveMutex);
      if (!m.archiveThread) return;
    }
    CThread::Sleep(0.01);
  }
}

// Builds the index in a ".restoring" folder and renames it at the end, so the target name never
// shows a half-restored index. An existing target is refused, not replaced.
void QuorvalArchives::RestoreArchive(const char* archivePathUtf8, const char* packagePathUtf8,
                                     const char* indexName) {
  namespace fs = std::filesystem;
  if (!archivePathUtf8 || !*archivePathUtf8 || !packagePathUtf8 || !*packagePathUtf8)
    quorval_internal::Fail(Quorval::kErrBadArgument, 42, "no archive or package path");
  const std::string package = packagePathUtf8;
  const std::string target = package + "/" + (indexName && *indexName ? indexName : "Index");
  std::error_code ec;
  if (fs::exists(target, ec))
    quorval_internal::Fail(Quorval::kErrArchive, 42, "the index exists already: " + target);
  fs::create_directories(package, ec);
  fs::permissions(package, fs::perms::owner_all, ec);
  const std::string part = target + ".restoring";
  fs::remove_all(part, ec);
  try {
    const std::vector<int64_t> offsets = ArchiveFile::ShardOffsets(archivePathUtf8);
    // Without the single-file flag, compact unpacks the archive into an ordinary glass database
    // folder.
    const int flags = Xapian::DBCOMPACT_NO_RENUMBER | Xapian::DB_BACKEND_GLASS;
    if (offsets.size() == 1) {
      ArchiveFile::OpenShard(archivePathUtf8, 0).compact(part, flags);
    } else {
      fs::create_directories(part, ec);
      for (size_t k = 0; k < offsets.size(); ++k)
        ArchiveFile::OpenShard(archivePathUtf8, offsets[k])
            .compact(part + "/" + ShardLayout::ShardName(int(k)), flags);
      // Written after the shards: the stub joins their folders into one database.
      ShardLayout::WriteStub(part, int(offsets.size()));
    }
  } catch (const Xapian::Error& e) {
    fs::remove_all(part, ec);
    // Xapian may have no system error text, hence the null test. "No space left on device"
    // contains "space" and is reported as kErrDiskFull.
    if (e.get_error_string() &&
        std::string(e.get_error_string()).find("space") != std::string::npos)
      quorval_internal::Fail(Quorval::kErrDiskFull, 42, e.get_msg());
    quorval_internal::Fail(Quorval::kErrArchive, 42,
                           "cannot restore " + std::string(archivePathUtf8) + ": " + e.get_msg());
  }
  fs::permissions(part, fs::perms::owner_all, ec);
  // Folders also need the execute bit to be entered, while files get read and write only.
  for (const auto& entry : fs::recursive_directory_iterator(part, ec))
    fs::permissions(entry.path(),
                    entry.is_directory(ec) ? fs::perms::owner_all
                                           : fs::perms::owner_read | fs::perms::owner_write,
                    ec);
  fs::rename(part, target, ec);
  if (ec) {
    fs::remove_all(part, ec);
    quorval_internal::Fail(Quorval::kErrArchive, 42, "cannot move the restored index into place");
  }
}

// Adds up the shards: 10, 12 and 8 documents give 30. An empty archive gives 0, while -1 means
// that there is no path or that Xapian cannot open it.
int64_t QuorvalArchives::ArchiveDocumentCount(const char* archivePathUtf8) {
  if (!archivePathUtf8) return -1;
  try {
    int64_t count = 0;
    for (int64_t offset : ArchiveFile::ShardOffsets(archivePathUtf8))
      count += int64_t(ArchiveFile::OpenShard(archivePathUtf8, offset).get_doccount());
    return count;
  } catch (const Xapian::Error&) {
    return -1;
  }
}
