// The documents the content benchmarks read: the HTML and text files of a folder (by default
// a copy of Debian's python3.11-doc), listed in one sorted order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace doccorpus {

struct Corpus {
  std::vector<std::string> files;
  int64_t bytes = 0;
};

inline bool IsDocument(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".html" || ext == ".txt";
}

// The regular files under `folder` (links left out), all of them or only the documents.
inline Corpus ListFiles(const std::string& folder, bool documentsOnly) {
  namespace fs = std::filesystem;
  Corpus corpus;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    if (documentsOnly && !IsDocument(it->path())) continue;
    corpus.files.push_back(it->path().string());
    corpus.bytes += int64_t(it->file_size(ec));
  }
  std::sort(corpus.files.begin(), corpus.files.end());
  return corpus;
}

}  // namespace doccorpus
