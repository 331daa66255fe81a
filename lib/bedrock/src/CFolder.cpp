/*
 * Creates and deletes folders on disk, turning failures into ThrowFileError calls and accepting a
 * directory that already exists as created.
 */
#include "bedrock/CFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "bedrock/FileErrors.h"

namespace {

void MakeOne(const std::string& path, mode_t permissions) {
  if (mkdir(path.c_str(), permissions) == 0) return;
  int err = errno;
  struct stat st;
  // mkdir gives EEXIST for a plain file too, so stat has to confirm a directory.
  if (err == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  ThrowFileError(kFileCreateFolder, err, path);
}

}  // namespace

void CFolder::Create(bool createParents, mode_t permissions) const {
  const std::string& path = mSpec.GetFullPath();
  if (path.empty()) ThrowFileError(kFileCreateFolder, kFileBadArgument, EINVAL, path);
  if (!createParents) {
    MakeOne(path, permissions);
    return;
  }
  // Each prefix in turn, so that a folder made meanwhile by another process is fine.
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    // For "/a/b/c" this makes "/a", then "/a/b"; starting the search at 1 skips the root slash.
    MakeOne(path.substr(0, at), 0755);
  }
  MakeOne(path, permissions);
}

void CFolder::DeleteRecursively() const {
  if (mSpec.IsEmpty()) ThrowFileError(kFileDelete, kFileBadArgument, EINVAL, "");
  std::error_code ec;
  // A missing folder is no error to remove_all.
  std::filesystem::remove_all(mSpec.GetFullPath(), ec);
  if (ec) ThrowFileError(kFileDelete, ec.value(), mSpec.GetFullPath());
}
