/*
 * Wraps the file operations the index package needs, chiefly replacing a file without exposing a
 * half-written one. PrepareTemporaryFile creates the temporary, WriteAndMove fills it and moves it
 * over the target, and WriteCopy runs both. MakePrivate is separate and takes group and other
 * rights from a folder tree.
 */
#include "core/IndexerFiles.h"

#include <ftw.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CFileSpecIterator.h"
#include "bedrock/CFolder.h"
#include "bedrock/FileErrors.h"

namespace IndexerFiles {

namespace {
std::atomic<bool> sFailNextMove{false};
}  // namespace

bool Exists(const std::string& path) { return CFileSpec(path).Exists(); }

bool IsFolder(const std::string& path) { return CFileSpec(path).IsFolder(true); }

void CreateFolder(const std::string& path) { CFolder(CFileSpec(path)).Create(false); }

void CreateFolders(const std::string& path) { CFolder(CFileSpec(path)).Create(true); }

bool ReadWhole(const std::string& path, std::string& contents) {
  try {
    CFile file{CFileSpec(path)};
    file.OpenForReading();
    // Cleared only once the file is open, so a failed open leaves the caller's string alone; a
    // failed read may leave part of the file in it.
    contents.clear();
    char buffer[65536];
    for (;;) {
      const size_t n = file.Read(buffer, sizeof buffer);
      if (n == 0) break;
      contents.append(buffer, n);
    }
    file.Close();
    return true;
  } catch (const HierarchicalException&) {
    return false;
  }
}

void PrepareTemporaryFile(const std::string& path) {
  const CFileSpec spec(path);
  // A leftover from an earlier run has to go first, since the exclusive create fails on an
  // existing file.
  spec.Delete();
  CFile file{spec};
  file.Open(CFile::kWrite | CFile::kCreate | CFile::kExclusive, 0600);
  file.Close();
}

void WriteAndMove(const std::string& tempPath, const std::string& contents,
                  const std::string& target) {
  const CFileSpec temp(tempPath);
  try {
    CFile file{temp};
    // Opens without kCreate, so PrepareTemporaryFile must have made the file, and its 0600 mode
    // stays.
    file.Open(CFile::kWrite | CFile::kTruncate);
    file.Write(contents);
    file.Flush();
    file.Close();
    // exchange also clears the flag, so one request fails one move.
    if (sFailNextMove.exchange(false)) ThrowFileError(kFileMove, EIO, target);
    CFile::MoveReplacing(temp, CFileSpec(target));
  } catch (...) {
    // Cleans up without throwing, so the original error is the one rethrown.
    temp.DeleteOrTrashWithoutError();
    throw;
  }
}

void WriteCopy(const std::string& target, const std::string& contents) {
  const std::string temp = target + ".temp";
  PrepareTemporaryFile(temp);
  WriteAndMove(temp, contents, target);
}

bool Remove(const std::string& path) {
  try {
    CFileSpec(path).Delete();
    return true;
  } catch (const HierarchicalException&) {
    return false;
  }
}

std::vector<std::string> List(const std::string& folder) {
  std::vector<std::string> names;
  CFileSpecIterator entries{CFileSpec(folder)};
  CFileSpec entry;
  while (entries.Next(&entry)) names.push_back(entry.GetName());
  return names;
}

void FailNextMoveForTest() { sFailNextMove = true; }

namespace {
size_t sOpened = 0;
int TakeOthersRights(const char* path, const struct stat* st, int type, struct FTW*) {
  // chmod follows links and would change the target, and for FTW_NS the stat data is not valid.
  if (type == FTW_SL || type == FTW_SLN || type == FTW_NS) return 0;
  // Mode 0644 has 044 in these bits and becomes 0600; 0700 has none and is left uncounted.
  if ((st->st_mode & 077) == 0) return 0;
  ++sOpened;
  ::chmod(path, st->st_mode & 07700);
  return 0;
}
std::mutex sWalkMutex;
}  // namespace

size_t MakePrivate(const std::string& folder) {
  // nftw's callback has no user pointer: one walk at a time.
  std::lock_guard<std::mutex> lock(sWalkMutex);
  // Reset under the lock, because the callback counts into this shared variable.
  sOpened = 0;
  ::nftw(folder.c_str(), TakeOthersRights, 16, FTW_PHYS | FTW_MOUNT);
  return sOpened;
}

}  // namespace IndexerFiles
