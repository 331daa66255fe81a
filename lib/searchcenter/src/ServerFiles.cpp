/*
 * Works on files through folder descriptors rather than whole paths. Split cuts a path into
 * components, OpenChain walks from the root to the folder that matters, and the last step is
 * normally a call relative to that descriptor, so that a folder renamed or swapped meanwhile
 * cannot redirect it. Nothing is kept between calls. Failure comes back as plain false, except
 * that Check reads errno to tell a missing path from other errors.
 */
#include "ServerFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ServerFiles {

namespace {

// An open folder descriptor, closed on every way out.
struct Folder {
  int fd = -1;
  Folder() = default;
  explicit Folder(int f) : fd(f) {}
  Folder(Folder&& o) noexcept : fd(o.fd) { o.fd = -1; }
  // The swap hands the old descriptor to the temporary on the right, whose destructor closes it.
  // This is what lets OpenChain step down a level without leaking the parent.
  Folder& operator=(Folder&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~Folder() {
    if (fd >= 0) ::close(fd);
  }
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens the folder made of the first `count` components, link by link refused.
Folder OpenChain(const std::vector<std::string>& components, size_t count, bool create = false) {
  // With `count` 0 the loop does not run and the result is the root itself, which is the parent of
  // a path such as "/a".
  Folder folder(::open("/", kFolderFlags));
  for (size_t i = 0; i < count && folder.fd >= 0; ++i) {
    int next = ::openat(folder.fd, components[i].c_str(), kFolderFlags);
    if (next < 0 && errno == ENOENT && create) {
      // EEXIST is no failure: another process may have made the folder since the first open. The
      // second open then decides, and it still refuses a link or a plain file in that place.
      if (::mkdirat(folder.fd, components[i].c_str(), 0755) != 0 && errno != EEXIST) {
        return Folder();
      }
      next = ::openat(folder.fd, components[i].c_str(), kFolderFlags);
    }
    // A failed open puts -1 here and ends the loop. Check reads the errno of that open afterwards,
    // so no call that may change it belongs between here and the return.
    folder = Folder(next);
  }
  return folder;
}

bool IsDiskImage(const std::string& name) {
  static const char* const sExtensions[] = {".iso", ".img", ".dmg", ".sparseimage", ".qcow2"};
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* extension : sExtensions) {
    const size_t n = std::strlen(extension);
    // The strict comparison wants something before the extension: "Disk.ISO" matches, a file named
    // just ".iso" does not.
    if (lower.size() > n && lower.compare(lower.size() - n, n, extension) == 0) return true;
  }
  return false;
}

// Fills in what one lstat-like result and the name can tell. Write access needs a call of its own,
// so isWritable is left for the caller to set. An empty name stands for the root, shown as "/" and
// visible.
void FactsOf(const struct stat& st, const std::string& name, Facts& facts) {
  facts.exists = true;
  facts.isFolder = S_ISDIR(st.st_mode);
  facts.isFile = S_ISREG(st.st_mode);
  facts.isAlias = S_ISLNK(st.st_mode);
  facts.isDiskImage = facts.isFile && IsDiskImage(name);
  facts.isVisible = name.empty() || name[0] != '.';
  facts.displayName = name.empty() ? "/" : name;
}

bool RemoveTree(int parent, const char* name) {
  struct stat st;
  if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name, 0) == 0;
  Folder folder(::openat(parent, name, kFolderFlags));
  if (folder.fd < 0) return false;
  // closedir closes the descriptor that the listing was given, so it gets a duplicate; `folder`
  // keeps its own for the calls relative to it and closes it later.
  DIR* listing = ::fdopendir(::dup(folder.fd));
  if (!listing) return false;
  bool ok = true;
  while (dirent* entry = ::readdir(listing)) {
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
    // The recursive call stands before `&& ok` so that it still runs after an earlier failure. One
    // entry that cannot be deleted does not stop the others, but the folder itself then stays and
    // the result is false.
    ok = RemoveTree(folder.fd, entry->d_name) && ok;
  }
  ::closedir(listing);
  return ok && ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

}  // namespace

bool Split(const std::string& path, std::vector<std::string>& components) {
  components.clear();
  // A NUL inside the string is refused because the system calls take c_str() and would silently
  // act on the shorter path before it.
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "." || part == "..") return false;
    // Empty parts are dropped, so "/a//b/" gives "a" and "b", and "/" gives no components but
    // still succeeds. Callers that need a last component must test for that.
    if (!part.empty()) components.push_back(part);
    start = end + 1;
  }
  return true;
}

bool Check(const std::string& path, Facts& facts) {
  facts = Facts();
  std::vector<std::string> parts;
  if (!Split(path, parts)) return false;
  // The root has no parent to look it up in, so it is asked about by path.
  if (parts.empty()) {
    struct stat st;
    if (::stat("/", &st) != 0) return false;
    FactsOf(st, "", facts);
    facts.isWritable = ::access("/", W_OK) == 0;
    return true;
  }
  Folder parent = OpenChain(parts, parts.size() - 1);
  if (parent.fd < 0) {
    facts.accessRefused = errno == EACCES;
    // A folder on the way that is missing means the path does not exist: a clear answer.
    return errno == ENOENT || errno == ENOTDIR || errno == EACCES;
  }
  struct stat st;
  if (::fstatat(parent.fd, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    facts.accessRefused = errno == EACCES;
    // True here means that the question was answered, not that the path exists: facts.exists stays
    // false, and accessRefused marks the EACCES case.
    return errno == ENOENT || errno == EACCES;
  }
  FactsOf(st, parts.back(), facts);
  facts.isWritable = ::faccessat(parent.fd, parts.back().c_str(), W_OK, AT_SYMLINK_NOFOLLOW) == 0 ||
                     ::faccessat(parent.fd, parts.back().c_str(), W_OK, 0) == 0;
  return true;
}

bool List(const std::string& folderPath, std::vector<ServerState::Item>& items) {
  items.clear();
  std::vector<std::string> parts;
  // An empty folder path lists the root.
  if (!Split(folderPath.empty() ? "/" : folderPath, parts)) return false;
  Folder folder = OpenChain(parts, parts.size());
  if (folder.fd < 0) return false;
  DIR* listing = ::fdopendir(::dup(folder.fd));
  if (!listing) return false;
  std::string prefix = "/";
  // The prefix is rebuilt from the components, so item paths carry no doubled slashes: "/a//b"
  // gives "/a/b/", and the root gives "/".
  for (const std::string& part : parts) prefix += part + "/";
  while (dirent* entry = ::readdir(listing)) {
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
    struct stat st;
    // An entry deleted since readdir returned it is left out rather than failing the whole
    // listing.
    if (::fstatat(folder.fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Facts facts;
    FactsOf(st, entry->d_name, facts);
    ServerState::Item item;
    item.path = prefix + entry->d_name;
    item.name = entry->d_name;
    item.isFolder = facts.isFolder;
    item.isFile = facts.isFile;
    item.isAlias = facts.isAlias;
    item.isDiskImage = facts.isDiskImage;
    item.isVisible = facts.isVisible;
    items.push_back(std::move(item));
  }
  ::closedir(listing);
  // Names compare byte by byte, so "B" comes before "a".
  std::sort(items.begin(), items.end(),
            [](const ServerState::Item& a, const ServerState::Item& b) { return a.name < b.name; });
  return true;
}

bool CreateFolders(const std::string& path) {
  std::vector<std::string> parts;
  if (!Split(path, parts)) return false;
  return OpenChain(parts, parts.size(), true).fd >= 0;
}

bool CreateFile(const std::string& path, bool replace, const void* bytes, size_t length) {
  std::vector<std::string> parts;
  if (!Split(path, parts) || parts.empty() || (length > 0 && !bytes)) return false;
  Folder parent = OpenChain(parts, parts.size() - 1);
  if (parent.fd < 0) return false;
  const std::string& name = parts.back();
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // For "b.txt" in process 42 the first try is ".b.txt.42.0". O_EXCL makes an existing name fail
    // with EEXIST, and the next attempt number is tried, up to 100 names.
    temporary = "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(attempt);
    fd = ::openat(parent.fd, temporary.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const char* data = static_cast<const char*>(bytes);
  size_t written = 0;
  bool ok = true;
  while (ok && written < length) {
    const ssize_t n = ::write(fd, data + written, length - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += size_t(n);
  }
  // The data is forced out before the rename, so that the final name is not given to a file whose
  // contents are still unwritten.
  ok = ok && ::fsync(fd) == 0;
  // close stands first so that it runs even when an earlier step failed.
  ok = ::close(fd) == 0 && ok;
  if (ok) {
    // A folder or a link in the file's place is never replaced.
    struct stat st;
    if (::fstatat(parent.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!replace || !S_ISREG(st.st_mode))) {
      ok = false;
    }
  }
  if (ok) {
    // Without `replace`, RENAME_NOREPLACE makes the kernel refuse a file that appeared after the
    // check above.
    ok = ::renameat2(parent.fd, temporary.c_str(), parent.fd, name.c_str(),
                     replace ? 0 : RENAME_NOREPLACE) == 0;
  }
  if (!ok) ::unlinkat(parent.fd, temporary.c_str(), 0);
  return ok;
}

bool Delete(const std::string& path) {
  std::vector<std::string> parts;
  // The root has no components and is therefore refused.
  if (!Split(path, parts) || parts.empty()) return false;
  Folder parent = OpenChain(parts, parts.size() - 1);
  if (parent.fd < 0) return false;
  return RemoveTree(parent.fd, parts.back().c_str());
}

}  // namespace ServerFiles
