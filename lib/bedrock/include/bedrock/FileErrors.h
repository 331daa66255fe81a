// FileErrors: how CFileSpec, CFile, CFolder, CFileSpecIterator and CLogFile raise the "file"
// exception class. Its codes (kFileErrorClass, FileOperation, FileReason) are in the table of
// error classes, toolbelt/ErrorClasses.h.
#pragma once

#include <cstdint>
#include <string>

#include "toolbelt/ErrorClasses.h"

// The reason for an errno value.
int32_t FileReasonForErrno(int err);

// Throws {"file", what, FileReasonForErrno(err), err, path}.
[[noreturn]] void ThrowFileError(int32_t what, int err, const std::string& path);
// Throws {"file", what, reason, err, path}.
[[noreturn]] void ThrowFileError(int32_t what, int32_t reason, int err, const std::string& path);
