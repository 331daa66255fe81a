/*
 * Lists the names of a file's extended attributes and reads single values, either raw or parsed as
 * a property list. Names come from the list the file record already holds, else from a listing
 * relative to its open folder, else from one by full path. Listings and values are read in two
 * steps, first the size and then the bytes, and the item may change in between. What fails yields
 * no names or no value, so a caller can't tell an error from an absent attribute.
 */
#include "extractionfront/ExtendedAttributes.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "gleaners/FileSpecCachedInfo.h"

#include "gleaners/PropertyListReader.h"

namespace {

#if !defined(__NR_listxattrat) && (defined(__x86_64__) || defined(__aarch64__))
#define __NR_listxattrat 465
#endif

// listxattrat (Linux 6.13): the list relative to an open folder; false when the kernel
// does not offer it (the caller then asks by path).
std::atomic<bool> sListAtMissing{false};

// True means the kernel answered and `result` holds its answer, even a negative one: a vanished
// file then gives an empty list, not a second try by path.
bool ListAt(int folderFd, const char* name, char* list, size_t size, ssize_t& result) {
#ifdef __NR_listxattrat
  if (sListAtMissing.load(std::memory_order_relaxed)) return false;
  result = syscall(__NR_listxattrat, folderFd, name, AT_SYMLINK_NOFOLLOW, list, size);
  if (result < 0 && (errno == ENOSYS || errno == EPERM)) {
    // ENOSYS holds for the whole process and is remembered; EPERM sends just this call to the path
    // listing.
    if (errno == ENOSYS) sListAtMissing.store(true, std::memory_order_relaxed);
    return false;
  }
  return true;
#else
  (void)folderFd, (void)name, (void)list, (void)size, (void)result;
  return false;
#endif
}

void SplitNames(const std::string& buffer, size_t end, std::vector<std::string>& names) {
  size_t start = 0;
  while (start < end) {
    size_t nul = buffer.find('\0', start);
    // `end` can lie before the buffer's end, so a last name without its NUL stops there.
    if (nul == std::string::npos || nul > end) nul = end;
    if (nul > start) names.push_back(buffer.substr(start, nul - start));
    start = nul + 1;
  }
}

}  // namespace

void GetExtendedAttributes(const FileSpecCachedInfo& file, std::vector<std::string>& names) {
  if (const std::vector<std::string>* listed = file.GetListedAttributeNames()) {
    names = *listed;
    return;
  }
  const int folderFd = file.GetFolderDescriptor();
  const char* name = file.GetNameInFolder();
  ssize_t size = 0;
  if (folderFd < 0 || !name || !*name || !ListAt(folderFd, name, nullptr, 0, size)) {
    GetExtendedAttributes(file.GetFullPath8bit(), names);
    return;
  }
  names.clear();
  if (size < 1) return;
  std::string buffer(size_t(size), '\0');
  ssize_t got = 0;
  if (!ListAt(folderFd, name, buffer.data(), buffer.size(), got) || got < 1) return;
  SplitNames(buffer, size_t(got), names);
}

void GetExtendedAttributes(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  ssize_t size = llistxattr(path.c_str(), nullptr, 0);
  if (size < 1) return;
  std::string buffer(size_t(size), '\0');
  ssize_t got = llistxattr(path.c_str(), buffer.data(), buffer.size());
  if (got < 1) return;
  // The split uses what the second call delivered.
  SplitNames(buffer, size_t(got), names);
}

std::optional<std::string> CopyExtendedAttribute(const std::string& path, const char* name) {
  ssize_t size = getxattr(path.c_str(), name, nullptr, 0);
  if (size < 1) return std::nullopt;
  std::string value(size_t(size), '\0');
  ssize_t got = getxattr(path.c_str(), name, value.data(), value.size());
  // A value that shrank between the calls is refused here, and one that grew fails with -1, so no
  // half-read value gets out.
  if (got != size) return std::nullopt;
  return value;
}

std::optional<CPropertyList> CopyExtendedAttributePlist(const std::string& path, const char* name) {
  std::optional<std::string> bytes = CopyExtendedAttribute(path, name);
  if (!bytes) return std::nullopt;
  return PropertyListReader::Parse(*bytes);
}
