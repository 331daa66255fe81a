// GzipText: the start of what a gzip-compressed file holds (".gz": Debian's changelogs, news
// and manual pages), inflated in blocks up to a limit, so that a small file that inflates to
// gigabytes costs no more than the limit. Concatenated members are read one after another,
// as gunzip reads them.
//
// Stateless; safe for concurrent access on different files.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class CFileSpec;

class GzipText {
public:
  // Whether `start` (a file's first bytes) begins with the gzip signature.
  static bool HasSignature(const std::string& start);

  // Replaces `out` with the first `limit` inflated bytes of `file`; `truncated` tells that
  // more followed. A stream damaged or cut short keeps what was inflated before the damage.
  // False, with `out` empty, when the file is not gzip, nothing could be inflated, or `abort`
  // was set. Throws the "file" HierarchicalException of opening or reading the file.
  static bool Read(const CFileSpec& file, int64_t limit, std::string& out, bool& truncated,
                   const std::atomic<bool>& abort);
};
