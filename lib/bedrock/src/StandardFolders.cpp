/*
 * Turns a standard container into a path, taking absolute paths from the environment first and
 * falling back to fixed places, mostly under the home folder. These paths are worked out on each
 * call and nothing is created for them. The temporary folder differs: it is made on first use,
 * checked for privacy and kept in a process-wide record under a lock.
 */
#include "StandardFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "bedrock/FileErrors.h"

namespace bedrock_internal {
namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // Relative values are ignored, as the XDG rules ask.
  if (value && value[0] == '/') return value;
  return fallback;
}

std::string Home() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// Stops at one character, so "/" stays "/" while "/a//" becomes "/a".
std::string Trim(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A folder we may keep private files in: ours, a real folder (no link), closed to others.
bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  // The mask 077 covers all group and other bits: 0700 passes, 0750 does not.
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string MakeTemporaryItems() {
  std::string base;
  std::string name;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    base = Trim(runtime);
    name = "Quorval";
  } else {
    // TMPDIR may be shared between users, so the name carries the effective user id to keep their
    // folders apart.
    base = Trim(EnvOr("TMPDIR", "/tmp"));
    name = "quorval-" + std::to_string(geteuid());
  }
  std::string path = (base == "/" ? "" : base) + "/" + name;
  // An existing folder is no error here, since the check below decides whether it can be used.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    ThrowFileError(kFileCreateFolder, errno, path);
  }
  if (IsPrivateFolder(path)) return path;
  // Somebody else's folder, a link, or one open to others: never trust it.
  std::string pattern = path + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place and creates the folder with mode 0700, so
  // pattern then holds the real path.
  if (!mkdtemp(pattern.data())) ThrowFileError(kFileCreateFolder, errno, pattern);
  return pattern;
}

struct Folders {
  std::string temporary;
  std::mutex tempLock;
};

Folders& TheFolders() {
  static Folders folders;
  return folders;
}

}  // namespace

std::string StandardFolderPath(CBasicFileSpec::StdContainerEnum container) {
  const std::string home = Trim(Home());
  switch (container) {
    case CBasicFileSpec::kHomeFolder:
      return home;
    case CBasicFileSpec::kPreferencesFolder:
      return Trim(EnvOr("XDG_CONFIG_HOME", home + "/.config"));
    case CBasicFileSpec::kSystemAppSupport: {
      const char* dirs = std::getenv("XDG_DATA_DIRS");
      // Only the first entry counts: "/opt/share:/usr/share" gives "/opt/share". Without a colon,
      // find returns npos and substr keeps the whole value.
      std::string first = dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : "";
      return Trim(first.empty() || first[0] != '/' ? "/usr/local/share" : first);
    }
    case CBasicFileSpec::kUserAppSupport:
      return Trim(EnvOr("XDG_DATA_HOME", home + "/.local/share"));
    case CBasicFileSpec::kCachesFolder:
      return Trim(EnvOr("XDG_CACHE_HOME", home + "/.cache"));
    case CBasicFileSpec::kSystemVolume:
      return "/";
    case CBasicFileSpec::kUserLibrary:
      return home + "/.local";
    case CBasicFileSpec::kTemporaryFolder:
    case CBasicFileSpec::kTemporaryItems:
    default: {
      Folders& folders = TheFolders();
      // Held over both the check and the creation, so two threads cannot each make a folder and
      // overwrite the other's path.
      std::lock_guard<std::mutex> guard(folders.tempLock);
      // Made again when something removed it while the process ran.
      if (folders.temporary.empty() || !IsPrivateFolder(folders.temporary)) {
        folders.temporary = MakeTemporaryItems();
      }
      return folders.temporary;
    }
  }
}

}  // namespace bedrock_internal
