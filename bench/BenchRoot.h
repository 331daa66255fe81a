// The work folder of a benchmark run: a fresh folder under the temporary folder that HOME and
// the XDG folders of the run point at (every program the benchmark starts keeps its
// preferences, logs and temporary files there, never in the user's own), and the copy of a
// document corpus into it. Call before any thread starts (it sets the environment).
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "DocCorpus.h"

namespace benchroot {

// Makes "<tmp>/<prefix>-XXXXXX" with home, config, cache, data and run (0700) inside and points
// HOME and XDG_* there; its path, or nothing (with a message) when it cannot be made.
inline std::optional<std::string> MakePrivateRoot(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::string root = fs::temp_directory_path().string() + "/" + prefix + "-XXXXXX";
  if (!::mkdtemp(root.data())) {
    std::perror("mkdtemp");
    return std::nullopt;
  }
  std::error_code ec;
  for (const char* sub : {"home", "config", "cache", "data", "run"}) fs::create_directories(root + "/" + sub, ec);
  ::chmod((root + "/run").c_str(), 0700);
  const std::pair<const char*, const char*> folders[] = {{"HOME", "/home"},
                                                         {"XDG_CONFIG_HOME", "/config"},
                                                         {"XDG_CACHE_HOME", "/cache"},
                                                         {"XDG_DATA_HOME", "/data"},
                                                         {"XDG_RUNTIME_DIR", "/run"}};
  for (const auto& [variable, sub] : folders) setenv(variable, (root + sub).c_str(), 1);
  return root;
}

// Copies the documents (HTML and text files) under `source` to `target`, with their folders;
// returns how many were copied.
inline size_t CopyDocuments(const std::string& source, const std::string& target) {
  namespace fs = std::filesystem;
  size_t copied = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::end(it); it.increment(ec)) {
    if (!it->is_regular_file(ec) || !doccorpus::IsDocument(it->path())) continue;
    const fs::path to = fs::path(target) / fs::relative(it->path(), source);
    std::error_code copyError;
    fs::create_directories(to.parent_path(), copyError);
    if (fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, copyError)) ++copied;
  }
  return copied;
}

}  // namespace benchroot
