/*
 * Lists the entries of one folder lazily: the first Next opens the directory, each later call
 * yields one entry, and once it has been opened, Close ends the walk for good because mOpened
 * stays set.
 */
#include "bedrock/CFileSpecIterator.h"

#include <cerrno>
#include <cstring>

#include "bedrock/FileErrors.h"

bool CFileSpecIterator::Next(CFileSpec* out) { return Next(out, nullptr, nullptr); }

bool CFileSpecIterator::Next(CFileSpec* out, std::string* name, unsigned char* kind) {
  if (!mOpened) {
    mOpened = true;
    mDir = opendir(mFolder.c_str());
    if (!mDir) ThrowFileError(kFileOpenFolder, errno, mFolder.GetFullPath());
  }
  if (!mDir) return false;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
    // the two apart.
    errno = 0;
    dirent* entry = readdir(mDir);
    if (!entry) {
      // Saved first, since closedir inside Close may change errno.
      int err = errno;
      Close();
      if (err != 0) ThrowFileError(kFileReadFolder, err, mFolder.GetFullPath());
      return false;
    }
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    if (out) *out = CFileSpec(mFolder, entry->d_name);
    if (name) *name = entry->d_name;
    if (kind) *kind = entry->d_type;
    return true;
  }
}

void CFileSpecIterator::Close() {
  if (mDir) closedir(mDir);
  mDir = nullptr;
}
