// QuorvalArchiveFile: writing and reading the shards of an archive file.
#include "QuorvalArchiveFile.h"

#include "QuorvalInternal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quorval_internal {

namespace {

// Packs the shards of an index into one file and finds them again. Write compacts each shard at an
// aligned offset and, for two or more, appends a trailer with the offsets. ShardOffsets reads the
// trailer from the end of the file, and OpenShard opens the database at one of its offsets. The
// trailer is written last, so a file cut short in writing does not end with the mark.
constexpr char kTrailerMark[8] = {'Q', 'V', 'S', 'H', 'A', 'R', 'D', 'S'};
constexpr uint32_t kMaxShards = 64;

int OpenOrThrow(const std::string& path, int flags, mode_t mode = 0) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) throw Xapian::DatabaseOpeningError("cannot open " + path, errno);
  return fd;
}

// Loops because write may take only part of the bytes or be interrupted by a signal. On failure it
// closes fd itself, so the caller must not; on success fd stays open.
void WriteAll(int fd, const std::string& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = errno;
      ::close(fd);
      throw Xapian::DatabaseError("cannot write " + path, err);
    }
    done += size_t(n);
  }
}

}  // namespace

void ArchiveFile::Write(const std::vector<std::string>& shardPaths, const std::string& path,
                        Xapian::Compactor& compactor) {
  // Every shard opened first: each reader keeps the revision it opened at.
  std::vector<Xapian::Database> sources;
  for (const std::string& shard : shardPaths) sources.emplace_back(shard);
  if (sources.size() > 1) {
    // Shard 0 commits last and was opened first: a shard whose number is past its number was
    // read after a commit that shard 0 had not finished. A shard behind it is one that the
    // later commits left alone.
    auto number = [](const Xapian::Database& db) {
      // A shard without a commit number counts as 0, since strtoull turns an empty string into 0.
      return std::strtoull(db.get_metadata(kMetaShardCommit).c_str(), nullptr, 10);
    };
    const unsigned long long commit = number(sources[0]);
    // With shard 0 at 7, a shard at 5 is accepted and one at 8 is refused.
    for (const Xapian::Database& source : sources)
      if (number(source) > commit)
        throw Xapian::DatabaseModifiedError("the shards were read at different commits");
  }
  // Without renumbering the documents keep their numbers, so a restored index has the same ones,
  // gaps included.
  const int flags = Xapian::DBCOMPACT_SINGLE_FILE | Xapian::DBCOMPACT_NO_RENUMBER;
  std::vector<int64_t> offsets;
  for (size_t k = 0; k < sources.size(); ++k) {
    // Opened anew for each shard because compact has closed the last descriptor. Only the first
    // opening truncates; doing so later would erase the shards already written.
    int fd = OpenOrThrow(path, O_RDWR | O_CREAT | (k == 0 ? O_TRUNC : 0), 0600);
    off_t end = ::lseek(fd, 0, SEEK_END);
    // Rounds up to the next multiple of 8192: an end of 20000 gives (20000 + 8191) / 8192 = 3, so
    // the shard starts at 24576. An end of 0 or 8192 stays as it is.
    const off_t start = (end + kShardAlignment - 1) / kShardAlignment * kShardAlignment;
    if (end < 0 || ::lseek(fd, start, SEEK_SET) != start) {
      ::close(fd);
      throw Xapian::DatabaseError("cannot seek in " + path, errno);
    }
    offsets.push_back(int64_t(start));
    sources[k].compact(fd, flags, 0, compactor);  // Xapian closes fd
  }
  // A single database gets no trailer and remains a plain Xapian file.
  if (sources.size() < 2) return;
  std::string trailer;
  // Written byte by byte, lowest first, so the file does not depend on the machine. Three shards
  // make a trailer of 3 * 8 + 4 + 8 = 36 bytes.
  for (int64_t offset : offsets)
    for (int i = 0; i < 8; ++i) trailer.push_back(char(uint64_t(offset) >> (8 * i)));
  for (int i = 0; i < 4; ++i) trailer.push_back(char(uint32_t(offsets.size()) >> (8 * i)));
  trailer.append(kTrailerMark, sizeof kTrailerMark);
  const int fd = OpenOrThrow(path, O_WRONLY | O_APPEND);
  WriteAll(fd, trailer, path);
  if (::fsync(fd) != 0 || ::close(fd) != 0) throw Xapian::DatabaseError("cannot write " + path, errno);
}

// Falls back to {0} when the file cannot be read or the trailer fails a check. A bad file then
// shows up as a Xapian error when it is opened.
std::vector<int64_t> ArchiveFile::ShardOffsets(const std::string& path) {
  const std::vector<int64_t> one{0};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return one;
  struct stat info {};
  std::vector<int64_t> offsets;
  unsigned char tail[12];
  if (::fstat(fd, &info) == 0 && info.st_size >= off_t(sizeof tail) &&
      ::pread(fd, tail, sizeof tail, info.st_size - off_t(sizeof tail)) == ssize_t(sizeof tail) &&
      std::memcmp(tail + 4, kTrailerMark, sizeof kTrailerMark) == 0) {
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i) count |= uint32_t(tail[i]) << (8 * i);
    // The table lies just before the 12-byte tail: with three shards in a file of 100036 bytes it
    // starts at 100036 - 12 - 24 = 100000.
    const off_t table = info.st_size - off_t(sizeof tail) - off_t(count) * 8;
    std::string bytes(size_t(count) * 8, '\0');
    if (count >= 2 && count <= kMaxShards && table > 0 &&
        ::pread(fd, bytes.data(), bytes.size(), table) == ssize_t(bytes.size())) {
      for (uint32_t k = 0; k < count; ++k) {
        uint64_t offset = 0;
        for (int i = 0; i < 8; ++i) offset |= uint64_t(uint8_t(bytes[k * 8 + size_t(i)])) << (8 * i);
        offsets.push_back(int64_t(offset));
      }
      // Offsets have to start at 0, rise strictly and stay below the table; one that does not
      // discards the whole list.
      bool ordered = offsets[0] == 0;
      for (size_t k = 1; k < offsets.size() && ordered; ++k)
        ordered = offsets[k] > offsets[k - 1] && offsets[k] < table;
      if (!ordered) offsets.clear();
    }
  }
  ::close(fd);
  return offsets.empty() ? one : offsets;
}

// Offset 0 opens by path. Any other shard is opened through a descriptor already moved to its
// start, as Xapian reads a single-file database from the descriptor's position.
Xapian::Database ArchiveFile::OpenShard(const std::string& path, int64_t offset) {
  if (offset == 0) return Xapian::Database(path);
  const int fd = OpenOrThrow(path, O_RDONLY);
  if (::lseek(fd, off_t(offset), SEEK_SET) != off_t(offset)) {
    ::close(fd);
    throw Xapian::DatabaseOpeningError("cannot seek in " + path, errno);
  }
  return Xapian::Database(fd);  // Xapian owns fd now
}

}  // namespace quorval_internal
