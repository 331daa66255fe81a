/*
 * Moves a file or folder into a trash folder on its own device and records where it came from and
 * when, using the files/ and info/ layout of the freedesktop trash specification. TrashFolderFor
 * prefers the home trash and otherwise looks at the top of the item's volume. MoveToTrash then
 * claims a free name by creating the info file, writes it, and renames the item into files/. If
 * writing or renaming fails, the info file is removed again and the result is false.
 */
#include "bedrock/CTrash.h"
#include "bedrock/PercentEncoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "StandardFolders.h"
#include "bedrock/CFileSpec.h"

namespace {

bool IsRealFolder(const std::string& path, struct stat* st = nullptr) {
  struct stat info {};
  // lstat does not follow links, so a link to a folder is refused too.
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (st) *st = info;
  return true;
}

// Makes `path` a folder of its own (0700) unless it already is one; false when it cannot
// be, or when something else (a link, a file, another user's folder) stands there.
bool EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  return IsRealFolder(path, &info) && info.st_uid == geteuid();
}

bool EnsureTrashFolder(const std::string& trash) {
  return EnsurePrivateFolder(trash) && EnsurePrivateFolder(trash + "/files") &&
         EnsurePrivateFolder(trash + "/info");
}

dev_t DeviceOf(const std::string& path, bool& ok) {
  // The nearest existing ancestor answers for a folder not made yet.
  std::filesystem::path p(path);
  struct stat info {};
  while (!p.empty()) {
    if (lstat(p.c_str(), &info) == 0) {
      ok = true;
      return info.st_dev;
    }
    // The root is its own parent, which ends the climb for an absolute path; a relative one ends
    // when it runs empty.
    if (p == p.parent_path()) break;
    p = p.parent_path();
  }
  ok = false;
  return 0;
}

std::string HomeTrash() {
  return bedrock_internal::StandardFolderPath(CBasicFileSpec::kUserAppSupport) + "/Trash";
}

// Top of the volume that holds `path` (the item itself is not followed when a link).
std::string TopDirectory(const std::string& path) {
  try {
    std::string parent = std::filesystem::path(path).parent_path().string();
    return CFileSpec(parent.empty() ? "/" : parent).GetVolumeInfo().mountPoint;
  } catch (...) {
    return {};
  }
}

std::string DeletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress counts as failure, so the loop cannot spin forever.
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

std::string CTrash::EncodePath(const std::string& path) { return PercentEncodePath(path); }

std::string CTrash::TrashFolderFor(const std::string& path) {
  bool okItem = false, okHome = false;
  const dev_t itemDevice = DeviceOf(path, okItem);
  const std::string home = HomeTrash();
  const dev_t homeDevice = DeviceOf(home, okHome);
  if (!okItem) return {};
  // On the home device there is no second choice: when the home trash cannot be made, the volume
  // folders are not tried.
  if (okHome && itemDevice == homeDevice) return EnsureTrashFolder(home) ? home : std::string();

  const std::string top = TopDirectory(path);
  if (top.empty()) return {};
  // An empty base for the root gives "/.Trash" below rather than "//.Trash".
  const std::string base = top == "/" ? std::string() : top;
  const std::string uid = std::to_string(geteuid());
  // An administrator's shared ".Trash" counts only as a real, sticky folder.
  struct stat shared {};
  if (IsRealFolder(base + "/.Trash", &shared) && (shared.st_mode & S_ISVTX)) {
    const std::string trash = base + "/.Trash/" + uid;
    // If the user's subfolder cannot be had here, the per-user folder at the top of the volume is
    // tried next.
    if (EnsureTrashFolder(trash)) return trash;
  }
  const std::string trash = base + "/.Trash-" + uid;
  return EnsureTrashFolder(trash) ? trash : std::string();
}

bool CTrash::MoveToTrash(const std::string& path, std::string* trashedPath) {
  if (path.empty()) return false;
  std::error_code ec;
  // Normalized by text alone, so a link given as the item is trashed itself, not its target.
  // Trailing slashes are dropped below because they would make lstat follow such a link and leave
  // the filename empty.
  std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec || absolute.empty()) return false;
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  struct stat item {};
  if (lstat(absolute.c_str(), &item) != 0) return false;

  const std::string trash = TrashFolderFor(absolute);
  if (trash.empty()) return false;
  // The home trash names items by absolute path; a volume's trash relative to its top.
  std::string recorded = absolute;
  if (trash != HomeTrash()) {
    std::string top = TopDirectory(absolute);
    // With top "/mnt/usb", "/mnt/usb/docs/a.txt" is recorded as "docs/a.txt"; the added slash
    // keeps "/mnt/usb2/a.txt" from matching.
    if (top != "/" && absolute.rfind(top + "/", 0) == 0) recorded = absolute.substr(top.size() + 1);
    else if (top == "/") recorded = absolute.substr(1);
  }

  const std::string name = std::filesystem::path(absolute).filename().string();
  const std::string info = "[Trash Info]\nPath=" + EncodePath(recorded) +
                           "\nDeletionDate=" + DeletionDate() + "\n";
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string candidate = name;
    if (attempt > 0) {
      const size_t dot = name.rfind('.');
      // The number goes before the last extension: the second try for "report.txt" is
      // "report.2.txt". A leading dot starts no extension, so ".profile" becomes ".profile.2".
      const bool keepExtension = dot != std::string::npos && dot > 0;
      candidate = (keepExtension ? name.substr(0, dot) : name) + "." + std::to_string(attempt + 1) +
                  (keepExtension ? name.substr(dot) : "");
    }
    const std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
    const std::string filesPath = trash + "/files/" + candidate;
    // Creating the info file exclusively is the claim on the name: of two processes trashing the
    // same name, one succeeds and the other moves on to the next number.
    int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    struct stat taken {};
    // Checked before the move because rename would silently replace a file already standing there.
    if (lstat(filesPath.c_str(), &taken) == 0) {  // left by a trash without its info
      close(fd);
      unlink(infoPath.c_str());
      continue;
    }
    const bool written = WriteAll(fd, info);
    // The item moves only after its info is completely written, and close is checked because a
    // write error may surface only there.
    if (close(fd) != 0 || !written || rename(absolute.c_str(), filesPath.c_str()) != 0) {
      unlink(infoPath.c_str());
      return false;
    }
    if (trashedPath) *trashedPath = filesPath;
    return true;
  }
  return false;
}
