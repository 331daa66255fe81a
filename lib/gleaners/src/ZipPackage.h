// ZipPackage: the parts of a zip-based document (Office Open XML, OpenDocument) read through
// libzip within bounds, so that a zip bomb is refused after a bounded amount of work.
//
// One object per file, on one thread; the abort flag may be set from any thread. Errors are
// HierarchicalExceptions of class "Zipx": what 1 the file is not a zip archive (or cannot be
// opened), what 2 a part inflates beyond its bound, what 3 all parts together beyond
// theirs, what 4 a part cannot be read (damaged or encrypted).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct zip;

class ZipPackage {
public:
  struct Limits {
    int64_t partBytes;   // one inflated part
    int64_t totalBytes;  // every part read from this file together
    int64_t entries;     // names listed at most
  };
  static constexpr Limits kDocumentLimits{int64_t(64) << 20, int64_t(256) << 20, 100000};

  ZipPackage(const std::string& path, const std::atomic<bool>* aborted,
             Limits limits = kDocumentLimits);
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // The names of the archive's entries, in archive order (at most Limits::entries).
  const std::vector<std::string>& Names() const { return mNames; }
  bool Has(const std::string& name) const;
  // The inflated bytes of the entry `name`; false when there is no such entry. Throws as
  // described above; an abort ends the read with false.
  bool Read(const std::string& name, std::string& out);

private:
  struct zip* mZip = nullptr;
  std::string mPath;
  const std::atomic<bool>* mAborted;
  Limits mLimits;
  int64_t mTotalRead = 0;
  std::vector<std::string> mNames;
};
