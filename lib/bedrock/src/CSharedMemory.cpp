/*
 * Wraps named POSIX shared memory blocks: an object creates a block or opens an existing one, maps
 * it, and holds its address, size and name until Close. Create and OpenExisting refuse an object
 * that is already open and pass their descriptor to Map, which closes it whether or not the
 * mapping succeeds. CopyExisting reads a block through its descriptor instead, without mapping it
 * or changing the object's members. Close only unmaps; the name stays in the system until Unlink
 * removes it.
 */
#include "bedrock/CSharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "toolbelt/ErrorClasses.h"

namespace {

[[noreturn]] void Fail(int what, int when, int err, const std::string& name) {
  throw HierarchicalException(SharedMemoryErrors::kClass, what, when, err, name);
}

}  // namespace

bool CSharedMemory::IsValidName(const std::string& name) {
  // A null byte inside the name is refused because c_str() would end there, and the system would
  // act on a shorter name.
  return name.size() >= 2 && name.size() <= 255 && name[0] == '/' && name.find('/', 1) == std::string::npos &&
         name.find('\0') == std::string::npos && name != "/." && name != "/..";
}

std::string CSharedMemory::MakeUniqueName(const std::string& stem) {
  static std::atomic<unsigned> sCounter{0};
  // Seeded once per thread: a std::random_device for every name (one per extracted file in
  // the helper) showed in its profiles.
  thread_local std::mt19937 sRandom{std::random_device{}()};
  // Process id and counter keep names of running processes and threads apart; the random number
  // tells them from blocks left by an earlier process with the same id.
  return "/" + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(++sCounter) + "-" +
         std::to_string(sRandom());
}

void CSharedMemory::Create(const std::string& name, size_t size) {
  if (IsOpen()) Fail(SharedMemoryErrors::kAlreadyOpen, SharedMemoryErrors::kCreate, 0, name);
  if (!IsValidName(name)) Fail(SharedMemoryErrors::kBadName, SharedMemoryErrors::kCreate, 0, name);
  // O_EXCL turns an existing name into an error, so the failure paths below unlink only a block
  // made here.
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) Fail(SharedMemoryErrors::kCannotOpen, SharedMemoryErrors::kCreate, errno, name);
  if (ftruncate(fd, off_t(size)) != 0) {
    // Saved first, since close and shm_unlink may overwrite errno.
    int err = errno;
    close(fd);
    shm_unlink(name.c_str());
    Fail(SharedMemoryErrors::kCannotSize, SharedMemoryErrors::kCreate, err, name);
  }
  try {
    Map(fd, size, false, 1, name);
  } catch (...) {
    // Map has closed the descriptor by the time it throws, so only the name is left to undo.
    shm_unlink(name.c_str());
    throw;
  }
  mName = name;
}

void CSharedMemory::OpenExisting(const std::string& name, bool readOnly) {
  if (IsOpen()) Fail(SharedMemoryErrors::kAlreadyOpen, SharedMemoryErrors::kOpenExisting, 0, name);
  if (!IsValidName(name)) Fail(SharedMemoryErrors::kBadName, SharedMemoryErrors::kOpenExisting, 0, name);
  int fd = shm_open(name.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0);
  if (fd < 0)
    Fail(errno == ENOENT ? SharedMemoryErrors::kNotFound : SharedMemoryErrors::kCannotOpen,
         SharedMemoryErrors::kOpenExisting, errno, name);
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int err = errno;
    close(fd);
    Fail(SharedMemoryErrors::kCannotOpen, SharedMemoryErrors::kOpenExisting, err, name);
  }
  Map(fd, size_t(info.st_size), readOnly, 2, name);
  mName = name;
}

size_t CSharedMemory::CopyExisting(
    const std::string& name, const std::function<std::span<std::byte>(size_t blockSize)>& target) {
  if (!IsValidName(name)) Fail(SharedMemoryErrors::kBadName, SharedMemoryErrors::kCopyExisting, 0, name);
  const int fd = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0)
    Fail(errno == ENOENT ? SharedMemoryErrors::kNotFound : SharedMemoryErrors::kCannotOpen,
         SharedMemoryErrors::kCopyExisting, errno, name);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat info;
  if (fstat(fd, &info) != 0)
    Fail(SharedMemoryErrors::kCannotOpen, SharedMemoryErrors::kCopyExisting, errno, name);
  // The callback learns the block size and answers with the destination; a shorter span takes just
  // the start of the block.
  const std::span<std::byte> to = target(size_t(info.st_size));
  size_t copied = 0;
  while (copied < to.size()) {
    const ssize_t n = pread(fd, to.data() + copied, to.size() - copied, off_t(copied));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(SharedMemoryErrors::kCannotRead, SharedMemoryErrors::kCopyExisting, errno, name);
    }
    // The block ended before the span was full; the returned count tells how much of it was
    // filled.
    if (n == 0) break;
    copied += size_t(n);
  }
  return copied;
}

// Maps `fd` and closes it (the mapping keeps the block).
void CSharedMemory::Map(int fd, size_t size, bool readOnly, int when, const std::string& name) {
  void* address = nullptr;
  // mmap refuses a length of zero, so an empty block keeps a null address, which Close skips.
  if (size > 0) {
    address = mmap(nullptr, size, readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) {
      int err = errno;
      close(fd);
      Fail(SharedMemoryErrors::kCannotMap, when, err, name);
    }
  }
  close(fd);
  mAddress = address;
  mSize = size;
}

void CSharedMemory::Close() {
  if (mAddress) munmap(mAddress, mSize);
  mAddress = nullptr;
  mSize = 0;
  mName.clear();
}

bool CSharedMemory::Unlink(const std::string& name) { return IsValidName(name) && shm_unlink(name.c_str()) == 0; }
