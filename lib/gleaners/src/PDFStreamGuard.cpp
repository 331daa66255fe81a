#include "PDFStreamGuard.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Bytes before a "stream" keyword searched for its dictionary.
constexpr size_t kDictionaryWindow = 64 * 1024;
// Chained Flate filters measured at most; a longer chain is refused outright.
constexpr int kMaxChain = 4;
// Output slice of one inflate call (per stage; not zero-filled: most streams are small).
constexpr size_t kBufferBytes = 32 * 1024;
// Bytes of a mapped file scanned before the pages behind are given back.
constexpr size_t kReleaseBytes = size_t(32) << 20;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// The dictionary text before the "stream" at `at`: back to the nearest "obj" (bounded).
std::string_view DictionaryBefore(std::string_view all, size_t at) {
  const size_t from = at > kDictionaryWindow ? at - kDictionaryWindow : 0;
  std::string_view window = all.substr(from, at - from);
  const size_t obj = window.rfind("obj");
  return obj == std::string_view::npos ? window : window.substr(obj + 3);
}

// Number of Flate filters at the start of the /Filter entry (a name or an array of names);
// -1 when the first filter is something else.
int LeadingFlateFilters(std::string_view dictionary) {
  const size_t filter = dictionary.find("/Filter");
  if (filter == std::string_view::npos) return -1;
  std::string_view rest = dictionary.substr(filter + 7);
  size_t i = 0;
  while (i < rest.size() && IsSpace(rest[i])) ++i;
  const bool array = i < rest.size() && rest[i] == '[';
  if (array) ++i;
  int count = 0;
  for (;;) {
    while (i < rest.size() && IsSpace(rest[i])) ++i;
    if (rest.compare(i, 12, "/FlateDecode") == 0) {
      ++count;
      i += 12;
    } else if (rest.compare(i, 3, "/Fl") == 0 &&
               (i + 3 >= rest.size() || !std::isalpha(static_cast<unsigned char>(rest[i + 3])))) {
      ++count;
      i += 3;
    } else {
      break;
    }
    if (!array) break;
  }
  return count == 0 ? -1 : count;
}

bool IsImage(std::string_view dictionary) {
  const size_t subtype = dictionary.find("/Subtype");
  if (subtype == std::string_view::npos) return false;
  size_t i = subtype + 8;
  while (i < dictionary.size() && IsSpace(dictionary[i])) ++i;
  return dictionary.compare(i, 6, "/Image") == 0;
}

// Inflaters in a row, each reading what the one before gave; the last one's output is
// counted and dropped.
class InflaterChain {
public:
  InflaterChain(int length, uint64_t limit) : mLimit(limit) {
    for (int k = 0; k < length; ++k) {
      auto stage = std::make_unique<Stage>();
      if (inflateInit(&stage->z) != Z_OK) {
        mBroken = true;
        return;
      }
      stage->initialized = true;
      stage->buffer = std::make_unique_for_overwrite<unsigned char[]>(kBufferBytes);
      mStages.push_back(std::move(stage));
    }
  }
  ~InflaterChain() {
    for (auto& stage : mStages)
      if (stage->initialized) inflateEnd(&stage->z);
  }
  InflaterChain(const InflaterChain&) = delete;
  InflaterChain& operator=(const InflaterChain&) = delete;

  // Bytes the chain gives for `data` (the file from the stream's start on), counted up to
  // the limit: a result above it means "more".
  uint64_t Measure(const unsigned char* data, size_t available) {
    if (mBroken || mStages.empty()) return 0;
    while (available > 0 && !mStages[0]->ended) {
      const size_t part = std::min<size_t>(available, size_t(1) << 30);
      if (!Feed(0, data, part)) break;
      data += part;
      available -= part;
    }
    return mProduced;
  }

private:
  struct Stage {
    z_stream z{};
    bool initialized = false;
    bool ended = false;
    std::unique_ptr<unsigned char[]> buffer;
  };

  // Gives `n` bytes to stage `k`; false once the count passed the limit.
  bool Feed(size_t k, const unsigned char* in, size_t n) {
    if (k == mStages.size()) {
      mProduced += n;
      return mProduced <= mLimit;
    }
    Stage& stage = *mStages[k];
    if (stage.ended) return true;
    stage.z.next_in = const_cast<unsigned char*>(in);
    stage.z.avail_in = unsigned(n);
    do {
      stage.z.next_out = stage.buffer.get();
      stage.z.avail_out = unsigned(kBufferBytes);
      const int status = inflate(&stage.z, Z_NO_FLUSH);
      const size_t got = kBufferBytes - stage.z.avail_out;
      if (got > 0 && !Feed(k + 1, stage.buffer.get(), got)) return false;
      if (status != Z_OK) {
        // The stream's end, damage, or (Z_BUF_ERROR) nothing more to do with this input.
        if (status != Z_BUF_ERROR) stage.ended = true;
        break;
      }
    } while (stage.z.avail_in > 0 || stage.z.avail_out == 0);
    // Stopped early: what a damaged stream gave is all a reader gets of it.
    if (stage.z.avail_in > 0 && k == 0) stage.ended = true;
    return true;
  }

  std::vector<std::unique_ptr<Stage>> mStages;
  uint64_t mLimit;
  uint64_t mProduced = 0;
  bool mBroken = false;
};

std::string Describe(size_t offset, uint64_t bytes, const char* what) {
  return "the stream at offset " + std::to_string(offset) + " inflates to " + what + " " +
         std::to_string(bytes >> 20) + " MB";
}

}  // namespace

bool PDFStreamGuard::Check(const char* bytes, size_t size, const Limits& limits, std::string* why) {
  return Scan(bytes, size, limits, why, false);
}

bool PDFStreamGuard::Scan(const char* bytes, size_t size, const Limits& limits, std::string* why,
                          bool mapped) {
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  size_t released = 0;
  const std::string_view all(bytes, size);
  uint64_t total = 0;
  size_t at = 0;
  while (at < size) {
    // The pages of a mapped file left behind are given back: the scan of a large file
    // must not hold all of it (only a dictionary's window is ever looked at again). The
    // keyword is looked for in slices for that reason.
    if (mapped && at > released + kReleaseBytes + kDictionaryWindow) {
      const size_t end = (at - kDictionaryWindow) / page * page;
      ::madvise(const_cast<char*>(bytes) + released, end - released, MADV_DONTNEED);
      released = end;
    }
    const size_t sliceEnd = std::min(size, at + kReleaseBytes);
    const size_t found = all.substr(0, sliceEnd).find("stream", at);
    if (found == std::string_view::npos) {
      if (sliceEnd == size) break;
      at = sliceEnd - 5;  // a keyword across the slices' border
      continue;
    }
    at = found;
    const size_t keyword = at;
    at += 6;
    // "endstream", and "stream" inside other words, are not the keyword.
    if (keyword >= 3 && all.compare(keyword - 3, 3, "end") == 0) continue;
    if (at >= size || (all[at] != '\r' && all[at] != '\n')) continue;
    size_t back = keyword;
    while (back > 0 && IsSpace(all[back - 1])) --back;
    if (back < 2 || all.compare(back - 2, 2, ">>") != 0) continue;
    const size_t data = at + (all.compare(at, 2, "\r\n") == 0 ? 2 : 1);
    const std::string_view dictionary = DictionaryBefore(all, back);
    if (IsImage(dictionary)) continue;
    const int chain = LeadingFlateFilters(dictionary);
    if (chain < 0) continue;
    if (chain > kMaxChain) {
      if (why)
        *why = "the stream at offset " + std::to_string(data) + " has " + std::to_string(chain) +
               " Flate filters";
      return false;
    }
    const uint64_t left = limits.total - total;
    const uint64_t limit = std::min(limits.perStream, left);
    InflaterChain inflater(chain, limit);
    const uint64_t inflated =
        inflater.Measure(reinterpret_cast<const unsigned char*>(bytes) + data, size - data);
    if (inflated > limit) {
      if (why) *why = Describe(data, inflated, "more than");
      return false;
    }
    total += inflated;
  }
  return true;
}

bool PDFStreamGuard::CheckFile(const std::string& path, const Limits& limits, std::string* why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    ::close(fd);
    return true;
  }
  void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return true;
  bool ok = true;
  try {
    ok = Scan(static_cast<const char*>(map), size_t(st.st_size), limits, why, true);
  } catch (...) {
    ::munmap(map, size_t(st.st_size));
    throw;
  }
  ::munmap(map, size_t(st.st_size));
  return ok;
}
