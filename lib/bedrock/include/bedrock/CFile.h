// CFile: one open file (a POSIX descriptor) with whole-buffer reads and writes.
//
// The object owns its descriptor and closes it when destroyed. Owned by one thread; a
// CFile handed out by CLogFile::GetFile is the exception (its writes go through the log's
// lock, see CLogFile.h). Integers are read and written in this machine's byte order
// (little-endian on the supported processors), which is what the launchers read back.
//
// Errors are HierarchicalExceptions of class "file" (bedrock/FileErrors.h) naming the path.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bedrock/CFileSpec.h"

class CFile;
using CFilePtr = std::unique_ptr<CFile>;

class CFile {
public:
  // Open flags; combine with |.
  enum OpenFlags : int {
    kRead = 1,
    kWrite = 2,
    kReadWrite = kRead | kWrite,
    kCreate = 4,     // make the file when missing
    kTruncate = 8,   // empty it on opening
    kAppend = 16,    // every write goes to the end (one write(2) each)
    kExclusive = 32  // with kCreate: fail with ("file", kFileOpen, kFileExists) when it exists
  };

  CFile() = default;
  explicit CFile(const CFileSpec& spec) : mSpec(spec) {}
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  void SetSpec(const CFileSpec& spec) { mSpec = spec; }
  const CFileSpec& GetSpec() const { return mSpec; }

  // Opens the spec's file (closing any file open before). New files get `permissions`
  // (less the umask). Throws ("file", kFileOpen, ...).
  void Open(int flags, mode_t permissions = 0644);
  void Open(const CFileSpec& spec, int flags, mode_t permissions = 0644) {
    mSpec = spec;
    Open(flags, permissions);
  }
  void OpenForReading() { Open(kRead); }
  // Creates the file when missing; empties it unless `append`.
  void OpenForWriting(bool append = false) { Open(kWrite | kCreate | (append ? kAppend : kTruncate)); }
  bool IsOpen() const { return mFD >= 0; }
  int GetDescriptor() const { return mFD; }
  // Closes; a no-op when nothing is open. Throws ("file", kFileClose, ...) when the system
  // reports a late write error.
  void Close();

  // Reads up to `count` bytes at the current position; returns how many (fewer only at the
  // end of the file). Throws ("file", kFileRead, ...).
  size_t Read(void* buffer, size_t count);
  // Reads exactly `count` bytes; throws ("file", kFileRead, kFileEndOfFile) when the file
  // ends first.
  void ReadExactly(void* buffer, size_t count);
  // Reads up to `count` bytes at `offset` without moving the position.
  size_t ReadAt(int64_t offset, void* buffer, size_t count);
  // Writes all `count` bytes. Throws ("file", kFileWrite, ...), kFileNoSpace when full.
  virtual void Write(const void* buffer, size_t count);
  void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }

  void WriteInt16(uint16_t value) { Write(&value, sizeof value); }
  void WriteInt32(int32_t value) { Write(&value, sizeof value); }
  void WriteInt64(int64_t value) { Write(&value, sizeof value); }
  uint16_t ReadInt16() { uint16_t v; ReadExactly(&v, sizeof v); return v; }
  int32_t ReadInt32() { int32_t v; ReadExactly(&v, sizeof v); return v; }
  int64_t ReadInt64() { int64_t v; ReadExactly(&v, sizeof v); return v; }

  // Position and size. Throw ("file", kFileSeek, ...).
  int64_t Seek(int64_t offset, int whence = SEEK_SET);
  int64_t Tell() const;
  int64_t GetSize() const;
  void SetSize(int64_t size);
  // Pushes written data to the disk (fsync).
  void Flush();

  // Makes a new, empty file (mode 0600) with a unique name "<stem>.XXXXXX" in a standard
  // container (kTemporaryItems for the hand-over files) or a folder, and sets `out` to it.
  // The file is closed again. Throws ("file", kFileCreateUnique, ...).
  static void CreateFileWithUniqueName(CBasicFileSpec::StdContainerEnum container,
                                       const std::string& stem, CFileSpec& out);
  static void CreateFileWithUniqueName(const CFileSpec& folder, const std::string& stem,
                                       CFileSpec& out);

  // Moves `from` onto `to`, replacing a file there in one step (rename). Across volumes the
  // bytes are copied to a temporary file beside `to`, which is then renamed, so a reader of
  // `to` sees either the old file or the whole new one. Throws ("file", kFileMove, ...).
  static void MoveReplacing(const CFileSpec& from, const CFileSpec& to);
  // This file's spec onto `to` (the object then names `to`; an open descriptor stays valid).
  void MoveOnto(const CFileSpec& to) {
    MoveReplacing(mSpec, to);
    mSpec = to;
  }

private:
  CFileSpec mSpec;
  int mFD = -1;
};
