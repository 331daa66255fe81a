/*
 * Caches the parsed keys of preference files by path and rewrites the files atomically. Read
 * compares a fresh stat with the cached Stamp and calls Load only when they differ. Update
 * bypasses the cache: it loads the file anew, applies the change, checks that the new text parses,
 * writes a temporary file, renames it over the old one and caches the result. The mutex orders
 * threads of this process, and FolderLock orders writers in different processes; Read needs no
 * folder lock because a rename replaces the file in one step.
 */
#include "CPreferencesStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bedrock/CPropertyListXML.h"

namespace {

// A preference file larger than this is taken as damaged rather than read into memory.
constexpr off_t kMaxFileSize = 64 << 20;
const char kLogPrefix[] = "Quorval preferences: ";

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Takes HOME only when it is an absolute path, then the user's passwd entry, then /tmp.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/tmp";
}

// mkdir -p with mode 0700 for the folders it makes.
bool MakeFolders(const std::string& path) {
  // The search starts at 1 to skip the root: "/a/b" makes "/a", then "/a/b" when no slash is left
  // and substr takes the whole path.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return true;
}

// One write may take just part of the text, so this goes on from where it stopped. On false, errno
// tells the caller why.
bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= size_t(n);
  }
  return true;
}

// Holds an exclusive advisory lock on the preferences folder; released when it goes (and by
// the kernel when the process dies).
class FolderLock {
public:
  // Waits until the current holder lets go. On failure mFd stays or becomes -1, which the caller
  // must test through Fd().
  explicit FolderLock(const std::string& folder) {
    mFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFd < 0) return;
    while (flock(mFd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(mFd);
        mFd = -1;
        return;
      }
    }
  }
  ~FolderLock() {
    if (mFd >= 0) close(mFd);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  int Fd() const { return mFd; }

private:
  int mFd = -1;
};

}  // namespace

bool CPreferencesStore::Stamp::operator==(const Stamp& other) const {
  // The change time also counts, because a program can set the modification time back after an
  // edit. Two failures with the same errno are equal, so a file that stays absent is not loaded
  // again.
  return error == other.error && device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

CPreferencesStore& CPreferencesStore::Shared() {
  static CPreferencesStore* sStore = new CPreferencesStore;  // never destroyed: usable at exit
  return *sStore;
}

bool CPreferencesStore::IsValidDomain(const std::string& domain) {
  // The domain becomes part of a file name, so a slash would lead out of the folder. At 200
  // characters, ".plist" and ".tmp-XXXXXX" bring the name to 217, within the usual limit of 255.
  return !domain.empty() && domain.size() <= 200 && domain != "." && domain != ".." &&
         domain.find('/') == std::string::npos && domain.find('\0') == std::string::npos;
}

std::string CPreferencesStore::FolderPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The XDG rules ignore a relative value.
  std::string base = config && config[0] == '/' ? std::string(config) : HomeFolder() + "/.config";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/Quorval";
}

CPreferencesStore::Stamp CPreferencesStore::StampOf(const struct stat& info) {
  Stamp stamp;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  stamp.changed = info.st_ctim;
  return stamp;
}

CPreferencesStore::LoadResult CPreferencesStore::Load(const std::string& path, Entry& entry, bool logChange) {
  // Kept for the logging test at the end, since the entry is reset before the file is opened. The
  // reset means that a failed load leaves no old keys behind.
  Stamp previous = entry.stamp;
  bool wasLoaded = entry.loaded;
  entry.loaded = true;
  entry.damaged = false;
  entry.values.clear();
  entry.stamp = Stamp();

  LoadResult result = LoadResult::kSound;
  std::string reason;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    entry.stamp.error = errno;
    result = errno == ENOENT ? LoadResult::kAbsent : LoadResult::kUnreadable;
  } else {
    // Taken from the open descriptor, so the stamp belongs to the file being read even if a rename
    // replaces the path meanwhile. The next Read then sees a different stamp and reloads.
    entry.stamp = StampOf(info);
    std::string text;
    if (info.st_size > kMaxFileSize) {
      result = LoadResult::kDamaged;
      reason = "the file is too large";
    } else {
      text.resize(size_t(info.st_size));
      size_t got = 0;
      while (got < text.size()) {
        ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          // A stamp with an error differs from that of a successful stat, so the next Read tries
          // again, while the same failure is not logged twice.
          entry.stamp.error = errno;
          result = LoadResult::kUnreadable;
        }
        // Zero means the file ended before its recorded size; the text is then cut to what was
        // read.
        if (n <= 0) break;
        got += size_t(n);
      }
      text.resize(got);
    }
    // An empty file is sound and has no keys.
    if (result == LoadResult::kSound && !text.empty()) {
      std::optional<CPropertyList> root = CPropertyListXML::Parse(text, &reason);
      if (root && root->AsDictionary()) {
        entry.values = std::move(*root->AsDictionary());
      } else {
        result = LoadResult::kDamaged;
        if (root) reason = "its root is not a dictionary";
      }
    }
  }
  if (fd >= 0) close(fd);
  entry.damaged = result == LoadResult::kDamaged;

  // One line per version of a bad file, not one per read.
  if (logChange && (!wasLoaded || !(previous == entry.stamp))) {
    if (result == LoadResult::kDamaged)
      std::fprintf(stderr, "%s\"%s\" is damaged (%s): its keys read as absent; it is kept until a write replaces it\n",
                   kLogPrefix, path.c_str(), reason.c_str());
    else if (result == LoadResult::kUnreadable)
      std::fprintf(stderr, "%s\"%s\" cannot be read (%s): its keys read as absent\n", kLogPrefix, path.c_str(),
                   std::strerror(entry.stamp.error));
  }
  return result;
}

// An unchanged file costs one stat and no parsing. A missing file gets an entry too, with ENOENT
// in its stamp.
const CPropertyList::Dictionary& CPreferencesStore::Read(const std::string& domain) {
  std::string path = FilePath(domain);
  Entry& entry = mEntries[path];
  if (mFileCheckHook) mFileCheckHook(path);
  struct stat info;
  Stamp now;
  if (stat(path.c_str(), &info) == 0) now = StampOf(info);
  else now.error = errno;
  if (!entry.loaded || !(now == entry.stamp)) Load(path, entry, true);
  return entry.values;
}

// Clears the other domains as well, but loads just this one now; the others load at their next
// Read.
bool CPreferencesStore::Forget(const std::string& domain) {
  mEntries.clear();
  std::string path = FilePath(domain);
  if (mFileCheckHook) mFileCheckHook(path);
  LoadResult result = Load(path, mEntries[path], true);
  return result == LoadResult::kAbsent || result == LoadResult::kSound;
}

bool CPreferencesStore::Update(const std::string& domain,
                               const std::function<void(CPropertyList::Dictionary&)>& change) {
  std::string folder = FolderPath();
  std::string path = FilePath(domain);
  auto fail = [&](const char* what, int err) {
    std::fprintf(stderr, "%scannot write \"%s\" (%s: %s); the file is unchanged\n", kLogPrefix, path.c_str(),
                 what, std::strerror(err));
    return false;
  };
  if (!MakeFolders(folder)) return fail("making the folder", errno);
  // Taken before the file is loaded and held until return, so another process using this lock
  // cannot write between our read and our rename.
  FolderLock lock(folder);
  if (lock.Fd() < 0) return fail("locking the folder", errno);

  // Start from the file as it is now: another process may have written since the last read.
  Entry current;
  if (mFileCheckHook) mFileCheckHook(path);
  LoadResult loaded = Load(path, current, false);
  // Writing now would lose keys that could not be read. An absent or damaged file goes on with no
  // keys instead.
  if (loaded == LoadResult::kUnreadable) return fail("reading the current file", current.stamp.error);
  change(current.values);

  std::string text = CPropertyListXML::Format(CPropertyList::MakeDictionary(std::move(current.values)));
  std::string reason;
  std::optional<CPropertyList> check = CPropertyListXML::Parse(text, &reason);
  if (!check || !check->AsDictionary()) {
    std::fprintf(stderr, "%scannot write \"%s\" (the new text does not read back: %s); the file is unchanged\n",
                 kLogPrefix, path.c_str(), reason.c_str());
    return false;
  }

  // In the same folder as the target, because rename cannot move a file across file systems.
  std::string tempPath = path + ".tmp-XXXXXX";
  int fd = mkostemp(tempPath.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return fail("creating a temporary file", errno);
  // The data must be on disk before the rename, or a crash could leave the new name with
  // incomplete contents.
  bool written = WriteAll(fd, text) && fsync(fd) == 0;
  // Saved before close can overwrite errno; a close error is reported only when writing had
  // succeeded.
  int err = errno;
  if (close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (!written) {
    unlink(tempPath.c_str());
    return fail("writing the temporary file", err);
  }
  if (mBeforeRenameHook) mBeforeRenameHook(tempPath);

  if (loaded == LoadResult::kDamaged) {
    std::string keep = path + ".damaged";
    // link fails when the name exists, so the previous kept copy goes first. A link leaves the
    // damaged file at its own path until the rename replaces it.
    unlink(keep.c_str());
    if (link(path.c_str(), keep.c_str()) == 0)
      std::fprintf(stderr, "%sthe damaged \"%s\" is kept as \"%s\"\n", kLogPrefix, path.c_str(), keep.c_str());
  }
  if (rename(tempPath.c_str(), path.c_str()) != 0) {
    err = errno;
    unlink(tempPath.c_str());
    return fail("renaming the temporary file", err);
  }
  fsync(lock.Fd());  // makes the rename itself durable

  // Temporary files of this domain left by a writer that died before its rename: no writer
  // is running now, since each holds the folder lock.
  if (int scanFd = fcntl(lock.Fd(), F_DUPFD_CLOEXEC, 0); scanFd >= 0) {
    // fdopendir takes over scanFd, so closedir closes the duplicate; the folder lock lasts while
    // lock.Fd() is open.
    if (DIR* dir = fdopendir(scanFd)) {
      std::string prefix = domain + ".plist.tmp-";
      while (struct dirent* item = readdir(dir))
        if (std::strncmp(item->d_name, prefix.c_str(), prefix.size()) == 0) unlinkat(lock.Fd(), item->d_name, 0);
      closedir(dir);
    } else {
      close(scanFd);
    }
  }

  Entry& entry = mEntries[path];
  entry = Entry();
  entry.loaded = true;
  // These keys were parsed from the text just written, so the cache holds what a reload would
  // give.
  entry.values = std::move(*check->AsDictionary());
  struct stat info;
  // Stamped after the rename, which can alter the change time. Without a stamp the entry is marked
  // as not loaded, and the next Read loads the file.
  if (stat(path.c_str(), &info) == 0) entry.stamp = StampOf(info);
  else entry.loaded = false;
  return true;
}
