/*
 * Wraps the POSIX file calls so that a failure becomes an exception carrying errno and the path at
 * fault. Write makes the target's folder first, then gathers errors in one variable, so that a
 * single exit removes the temporary file and throws. Read treats an absent file as a normal answer
 * and closes its descriptor before it throws on a failed or oversized read.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "bedrock/CRandomServices.h"
#include "searchcenter/EngineErrors.h"

namespace AtomicFile {
namespace {

[[noreturn]] void Fail(int err, const std::string& path) {
  throw HierarchicalException(EngineErrors::kClass, EngineErrors::kSettingsFile, 0, err, path);
}

}  // namespace

void MakePrivateFolder(const std::string& path) {
  if (path.empty()) return;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // The parent of "/" is "/" itself, so without the comparison the recursion would not end.
  if (!parent.empty() && parent != path) MakePrivateFolder(parent.string());
  // EEXIST passes because another process may make the folder after the check above.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) Fail(errno, path);
}

void Write(const std::string& path, const std::string& bytes) {
  const std::filesystem::path target(path);
  MakePrivateFolder(target.parent_path().string());
  char suffix[32];
  snprintf(suffix, sizeof suffix, ".%08x.tmp",
           CRandomServices::GetRandomServices().GetRandomUInt32());
  const std::string temporary = path + suffix;
  // O_EXCL makes an already existing temporary name fail here instead of being overwritten.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) Fail(errno, temporary);
  size_t written = 0;
  int err = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    // A write may take fewer bytes than asked; the loop goes on from there.
    written += size_t(n);
  }
  // Flushed before the rename, so that the final name does not point at data still unwritten.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temporary.c_str());
    Fail(err, path);
  }
}

std::optional<std::string> Read(const std::string& path, size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    Fail(errno, path);
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, since close may change errno.
      const int err = errno;
      ::close(fd);
      Fail(err, path);
    }
    if (n == 0) break;
    bytes.append(buffer, size_t(n));
    if (bytes.size() > maxBytes) {
      ::close(fd);
      Fail(EFBIG, path);
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace AtomicFile
