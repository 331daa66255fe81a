// ServerFiles: this machine's file system as the server-file calls reach it. Every path is
// absolute and plain: a path with a "." or ".." component is refused, never resolved, and
// the folders on the way are opened one by one without following a link, so that no call
// acts outside the folder it names. The last component of a path is never followed either:
// a link is listed, checked and deleted as the link itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ServerState.h"

namespace ServerFiles {

struct Facts {
  bool exists = false;
  bool isFolder = false;
  bool isFile = false;
  bool isAlias = false;
  bool isDiskImage = false;
  bool isVisible = true;
  bool isWritable = false;
  bool accessRefused = false;
  std::string displayName;
};

// The components of an absolute plain path; false for any other path.
bool Split(const std::string& path, std::vector<std::string>& components);
// False when the path is refused or a folder on the way cannot be opened.
bool Check(const std::string& path, Facts& facts);
// The entries of the folder, sorted by name; false when it cannot be listed.
bool List(const std::string& folder, std::vector<ServerState::Item>& items);
// Makes the folder and its missing ancestors (mode 0755).
bool CreateFolders(const std::string& path);
// Writes a file whole (through a temporary file in the same folder, then renamed);
// replace: an existing file is replaced, else it makes the call fail.
bool CreateFile(const std::string& path, bool replace, const void* bytes, size_t length);
// Deletes a file, a link or a folder with everything in it.
bool Delete(const std::string& path);

}  // namespace ServerFiles
