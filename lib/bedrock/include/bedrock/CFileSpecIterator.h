// CFileSpecIterator: the entries of one folder, in the order the file system gives them
// ("." and ".." left out), as CFileSpecs holding the folder's path and the entry's name.
//
// Owned by one thread. The folder is opened at the first Next, so construction never
// throws; Close (or destruction) releases it. Next throws HierarchicalExceptions of class
// "file" (bedrock/FileErrors.h) naming the folder:
//   (kFileOpenFolder 7, kFileDenied 17)    the folder may not be read
//   (kFileOpenFolder 7, kFileNotFound 5)   the folder is gone or is no folder
//   (kFileReadFolder 5, kFileDenied 17)    an entry could not be read (listing may go on)
//   (kFileReadFolder 5, other)             the listing broke off
// After a throw from opening, further calls of Next return false.
#pragma once

#include <dirent.h>

#include <string>

#include "bedrock/CFileSpec.h"

class CFileSpecIterator {
public:
  explicit CFileSpecIterator(const CFileSpec& folder) : mFolder(folder) {}
  ~CFileSpecIterator() { Close(); }
  CFileSpecIterator(const CFileSpecIterator&) = delete;
  CFileSpecIterator& operator=(const CFileSpecIterator&) = delete;

  // Sets *out to the next entry and returns true; false at the end.
  bool Next(CFileSpec* out);
  // The same, also giving the entry's name and its kind as the folder listing has it
  // (DT_REG, DT_DIR, DT_LNK, ...; DT_UNKNOWN where the file system does not say). Either
  // may be null.
  bool Next(CFileSpec* out, std::string* name, unsigned char* kind);
  // The descriptor of the open folder (for status calls relative to it while the listing is
  // open), -1 before the first Next and after the end or Close.
  int Descriptor() const { return mDir ? dirfd(mDir) : -1; }
  void Close();

private:
  CFileSpec mFolder;
  DIR* mDir = nullptr;
  bool mOpened = false;
};
