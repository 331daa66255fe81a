// CPreferencesStore: the process-wide cache of preference files behind CPreferences, and
// their atomic rewriting. Private to bedrock.
//
// Safe for concurrent access only under Mutex(): every member but Mutex() and the static
// helpers REQUIRES it held.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>

#include "bedrock/CMutex.h"
#include "bedrock/CPropertyList.h"

class CPreferencesStore {
public:
  static CPreferencesStore& Shared();

  CMutex& Mutex() { return mMutex; }

  // The keys of `domain` as the file holds them now (empty when the file is absent, damaged
  // or unreadable). Valid until the next call on the store.
  const CPropertyList::Dictionary& Read(const std::string& domain);

  // Applies `change` to the domain's current keys and rewrites its file atomically. False
  // (with a line on stderr) when the file could not be read or written; the file is then
  // unchanged.
  bool Update(const std::string& domain, const std::function<void(CPropertyList::Dictionary&)>& change);

  // Drops the cached keys of every domain. True when `domain`'s file is absent or sound.
  bool Forget(const std::string& domain);

  std::function<void(const std::string&)> mBeforeRenameHook;
  std::function<void(const std::string&)> mFileCheckHook;  // each look at a file on disk

  static bool IsValidDomain(const std::string& domain);
  static std::string FolderPath();
  static std::string FilePath(const std::string& domain) { return FolderPath() + "/" + domain + ".plist"; }

private:
  // What identifies one version of a file; two equal stamps mean the same contents.
  struct Stamp {
    int error = 0;  // 0, or the errno of a failed stat / read (ENOENT: no file)
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
    struct timespec changed = {};
    bool operator==(const Stamp& other) const;
  };
  struct Entry {
    bool loaded = false;
    Stamp stamp;
    bool damaged = false;  // the file exists but is no property list of a dictionary
    CPropertyList::Dictionary values;
  };
  enum class LoadResult { kAbsent, kSound, kDamaged, kUnreadable };

  static Stamp StampOf(const struct stat& info);
  // Reads and parses the file at `path` into `entry` (stamp included).
  // Reads and parses the file at `path` into `entry` (stamp included); logs a damaged or
  // unreadable file when `logChange` and its stamp differs from the one entry had.
  static LoadResult Load(const std::string& path, Entry& entry, bool logChange);

  CMutex mMutex;
  std::map<std::string, Entry> mEntries;  // by file path
};
