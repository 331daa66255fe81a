/*
 * Wraps one POSIX file descriptor, mFD, for the file named by mSpec, with -1 meaning closed. Open
 * sets the descriptor and Close clears it; reading, writing and seeking in between throw
 * kFileNotOpen if there is none. Transfers loop over partial results and EINTR, so callers see
 * whole counts. The static functions create uniquely named files and move files, also across
 * volumes, using the same open, read and write path.
 */
#include "bedrock/CFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "bedrock/FileErrors.h"

// A destructor must not throw, so an error from close is dropped here. Call Close first when that
// error matters.
CFile::~CFile() {
  if (mFD >= 0) ::close(mFD);
}

void CFile::Open(int flags, mode_t permissions) {
  // The old file is closed before the arguments are checked, so a failed Open leaves the object
  // closed.
  if (mFD >= 0) Close();
  if (mSpec.IsEmpty() || !(flags & kReadWrite)) {
    ThrowFileError(kFileOpen, kFileBadArgument, EINVAL, mSpec.GetFullPath());
  }
  int oflags = O_CLOEXEC;
  // kReadWrite serves as a mask holding both access bits, so it has to be compared whole before
  // kWrite is tested alone.
  if ((flags & kReadWrite) == kReadWrite) oflags |= O_RDWR;
  else if (flags & kWrite) oflags |= O_WRONLY;
  else oflags |= O_RDONLY;
  if (flags & kCreate) oflags |= O_CREAT;
  if (flags & kTruncate) oflags |= O_TRUNC;
  if (flags & kAppend) oflags |= O_APPEND;
  if (flags & kExclusive) oflags |= O_EXCL;
  int fd;
  do {
    fd = ::open(mSpec.c_str(), oflags, permissions);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowFileError(kFileOpen, errno, mSpec.GetFullPath());
  mFD = fd;
}

void CFile::Close() {
  if (mFD < 0) return;
  int fd = mFD;
  // Cleared before the call, so that a throw below leaves the object closed and the destructor
  // does not close the same number again.
  mFD = -1;
  // close() is not retried on EINTR: on Linux the descriptor is gone either way.
  if (::close(fd) != 0 && errno != EINTR) ThrowFileError(kFileClose, errno, mSpec.GetFullPath());
}

// A result below count means the end of the file was reached, since short reads are continued.
size_t CFile::Read(void* buffer, size_t count) {
  if (mFD < 0) ThrowFileError(kFileRead, kFileNotOpen, EBADF, mSpec.GetFullPath());
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(mFD, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(kFileRead, errno, mSpec.GetFullPath());
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}

void CFile::ReadExactly(void* buffer, size_t count) {
  // When this throws, the buffer already holds the bytes that were there and the position has
  // moved past them.
  if (Read(buffer, count) != count) {
    ThrowFileError(kFileRead, kFileEndOfFile, 0, mSpec.GetFullPath());
  }
}

// pread takes its own offset, so the position used by Read, Write and Tell does not move.
size_t CFile::ReadAt(int64_t offset, void* buffer, size_t count) {
  if (mFD < 0) ThrowFileError(kFileRead, kFileNotOpen, EBADF, mSpec.GetFullPath());
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(mFD, out + done, count - done, off_t(offset + int64_t(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(kFileRead, errno, mSpec.GetFullPath());
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}

// If this throws partway, the bytes written so far stay in the file.
void CFile::Write(const void* buffer, size_t count) {
  if (mFD < 0) ThrowFileError(kFileWrite, kFileNotOpen, EBADF, mSpec.GetFullPath());
  const auto* in = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(mFD, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(kFileWrite, errno, mSpec.GetFullPath());
    }
    if (n == 0) ThrowFileError(kFileWrite, kFileNoSpace, ENOSPC, mSpec.GetFullPath());
    done += size_t(n);
  }
}

int64_t CFile::Seek(int64_t offset, int whence) {
  if (mFD < 0) ThrowFileError(kFileSeek, kFileNotOpen, EBADF, mSpec.GetFullPath());
  off_t at = ::lseek(mFD, off_t(offset), whence);
  if (at < 0) ThrowFileError(kFileSeek, errno, mSpec.GetFullPath());
  return int64_t(at);
}

int64_t CFile::Tell() const {
  if (mFD < 0) ThrowFileError(kFileSeek, kFileNotOpen, EBADF, mSpec.GetFullPath());
  off_t at = ::lseek(mFD, 0, SEEK_CUR);
  if (at < 0) ThrowFileError(kFileSeek, errno, mSpec.GetFullPath());
  return int64_t(at);
}

int64_t CFile::GetSize() const {
  if (mFD < 0) return mSpec.GetSize();
  struct stat st;
  if (fstat(mFD, &st) != 0) ThrowFileError(kFileSeek, errno, mSpec.GetFullPath());
  return int64_t(st.st_size);
}

void CFile::SetSize(int64_t size) {
  if (mFD < 0) ThrowFileError(kFileSeek, kFileNotOpen, EBADF, mSpec.GetFullPath());
  if (ftruncate(mFD, off_t(size)) != 0) ThrowFileError(kFileSeek, errno, mSpec.GetFullPath());
}

void CFile::Flush() {
  if (mFD < 0) return;
  // fsync gives EINVAL for descriptors that cannot be synced, such as pipes, and that is not
  // treated as an error.
  if (fsync(mFD) != 0 && errno != EINVAL) ThrowFileError(kFileWrite, errno, mSpec.GetFullPath());
}

void CFile::CreateFileWithUniqueName(CBasicFileSpec::StdContainerEnum container,
                                     const std::string& stem, CFileSpec& out) {
  CreateFileWithUniqueName(CFileSpec(CFileSpec::GetContainerPath(container)), stem, out);
}

void CFile::CreateFileWithUniqueName(const CFileSpec& folder, const std::string& stem,
                                     CFileSpec& out) {
  // A slash in the stem would place the file outside the given folder.
  if (stem.find('/') != std::string::npos) {
    ThrowFileError(kFileCreateUnique, kFileBadArgument, EINVAL, stem);
  }
  std::string pattern = CFileSpec(folder, stem + ".XXXXXX").GetFullPath();
  // mkostemp replaces the six X characters in pattern and creates the file in one step, so the
  // name is already taken on return. The caller gets an empty file and is responsible for removing
  // it.
  int fd = mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) ThrowFileError(kFileCreateUnique, errno, pattern);
  ::close(fd);
  out = CFileSpec(pattern);
}

void CFile::MoveReplacing(const CFileSpec& from, const CFileSpec& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return;
  if (errno != EXDEV) ThrowFileError(kFileMove, errno, from.GetFullPath());
  // Another volume: copy next to the target, then rename there.
  CFileSpec temp;
  // The temporary file lies in the target's folder so that the last rename stays on one volume,
  // where it replaces the target in a single step; a half-copied target is never visible. It is
  // made before the try, as there is nothing to remove if this fails.
  CreateFileWithUniqueName(to.GetParent(), to.GetName(), temp);
  try {
    CFile source(from), copy(temp);
    source.OpenForReading();
    copy.Open(kWrite | kTruncate);
    char buffer[65536];
    for (size_t n; (n = source.Read(buffer, sizeof buffer)) > 0;) copy.Write(buffer, n);
    // The data is synced and the close error is checked before the target is replaced.
    copy.Flush();
    copy.Close();
    struct stat st;
    // The temporary file has mode 0600, so the source's permission bits are carried over.
    if (stat(from.c_str(), &st) == 0) chmod(temp.c_str(), st.st_mode & 07777);
    if (::rename(temp.c_str(), to.c_str()) != 0) ThrowFileError(kFileMove, errno, to.GetFullPath());
  } catch (...) {
    unlink(temp.c_str());
    throw;
  }
  // The source goes last, when the copy is in place. If removing it fails, both files remain and
  // no error is raised.
  unlink(from.c_str());
}
