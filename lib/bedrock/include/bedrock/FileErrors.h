// FileErrors: the codes of the "file" exception class, raised by CFileSpec, CFile, CFolder,
// CFileSpecIterator and CLogFile.
//
// A level reads {"file", what = the operation, when = the reason, err = errno, name = path}.
// Callers test the pairs they care about with HierarchicalException::FindLevel, e.g.
//   (kFileOpenFolder, kFileDenied)   the folder may not be read
//   (kFileOpenFolder, kFileNotFound) the folder went away before it could be listed
//   (kFileReadFolder, kFileDenied)   an entry of the folder could not be read
#pragma once

#include <cstdint>
#include <string>

#include "toolbelt/HierarchicalException.h"

constexpr uint32_t kFileErrorClass = FourCC("file");

// what: the operation that failed.
enum FileOperation : int32_t {
  kFileOpen = 1,
  kFileRead = 2,
  kFileWrite = 3,
  kFileSeek = 4,         // seek, size, truncate
  kFileReadFolder = 5,   // reading the next entry of a folder
  kFileCreateFolder = 6,
  kFileOpenFolder = 7,   // opening a folder for listing
  kFileDelete = 8,
  kFileResolve = 9,      // resolving a symbolic link
  kFileMove = 10,        // rename / replace
  kFileInfo = 11,        // stat, dates, volume facts
  kFileCreateUnique = 12,
  kFileClose = 13,
};

// when: why it failed, derived from errno.
enum FileReason : int32_t {
  kFileOtherError = 1,
  kFileNotOpen = 2,      // the object holds no open file
  kFileIOError = 3,
  kFileBadArgument = 4,  // empty path, bad flags, name too long
  kFileNotFound = 5,     // ENOENT, ENOTDIR
  kFileExists = 6,       // EEXIST
  kFileEndOfFile = 7,    // fewer bytes than asked for
  kFileDenied = 17,      // EACCES, EPERM, EROFS
  kFileNoSpace = 28,     // ENOSPC, EDQUOT, EFBIG
};

// The reason for an errno value.
int32_t FileReasonForErrno(int err);

// Throws {"file", what, FileReasonForErrno(err), err, path}.
[[noreturn]] void ThrowFileError(int32_t what, int err, const std::string& path);
// Throws {"file", what, reason, err, path}.
[[noreturn]] void ThrowFileError(int32_t what, int32_t reason, int err, const std::string& path);
