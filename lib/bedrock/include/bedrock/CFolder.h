// CFolder: creation and removal of one folder.
//
// A value holding the folder's CFileSpec; owned by one thread. Errors are
// HierarchicalExceptions of class "file" (bedrock/FileErrors.h) naming the path.
#pragma once

#include <sys/types.h>

#include "bedrock/CFileSpec.h"

class CFolder {
public:
  explicit CFolder(const CFileSpec& spec) : mSpec(spec) {}

  const CFileSpec& GetSpec() const { return mSpec; }
  bool Exists() const { return mSpec.IsFolder(true); }

  // Makes the folder; with `createParents` also every missing folder above it. A folder
  // that already exists is no error. Throws ("file", kFileCreateFolder, ...): kFileExists
  // when something that is not a folder has the name, kFileNotFound when the parent is
  // missing and `createParents` is false.
  void Create(bool createParents = false, mode_t permissions = 0755) const;
  // Removes the folder with everything inside (links are removed, never followed). A missing
  // folder is no error. Throws ("file", kFileDelete, ...) naming the first item that stayed.
  void DeleteRecursively() const;

private:
  CFileSpec mSpec;
};
