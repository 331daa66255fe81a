// AtomicFile: whole small files read and written the safe way: written beside the target
// under a temporary name with mode 0600, flushed to disk, then renamed over it, so that a
// reader never sees half a file and a crash leaves the old one.
#pragma once

#include <optional>
#include <string>

namespace AtomicFile {

// Writes `bytes` to `path` (its folder is made, mode 0700, when missing). Throws ("SCen",
// kSettingsFile, errno, path) on failure; the old file is then unchanged.
void Write(const std::string& path, const std::string& bytes);
// The file's bytes; empty when it does not exist. Throws ("SCen", kSettingsFile, errno, path)
// when it cannot be read or is larger than maxBytes.
std::optional<std::string> Read(const std::string& path, size_t maxBytes = size_t(16) << 20);
// Makes a private folder (0700) and its parents when missing. Throws as Write.
void MakePrivateFolder(const std::string& path);

}  // namespace AtomicFile
