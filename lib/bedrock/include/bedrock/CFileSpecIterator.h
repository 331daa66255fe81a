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

#include "bedrock/CFileSpec.h"

class CFileSpecIterator {
public:
  explicit CFileSpecIterator(const CFileSpec& folder) : mFolder(folder) {}
  ~CFileSpecIterator() { Close(); }
  CFileSpecIterator(const CFileSpecIterator&) = delete;
  CFileSpecIterator& operator=(const CFileSpecIterator&) = delete;

  // Sets *out to the next entry and returns true; false at the end.
  bool Next(CFileSpec* out);
  void Close();

private:
  CFileSpec mFolder;
  DIR* mDir = nullptr;
  bool mOpened = false;
};
