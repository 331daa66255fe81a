// CLogFile: a worker log: whole lines appended to one file that never grows past a limit.
//
// Safe for concurrent access: every line is formatted first and then written with one
// write(2) under the object's lock, so lines of different threads never mix.
//
// The limit: when a line would carry the file past it, the file is renamed to "<name>.old"
// (replacing the previous one) and a new, empty file is started under the name; the line
// goes there. So the log holds the newest lines and at most one older generation is kept.
// A single line longer than the limit is cut to it. When the rename fails, the file is
// emptied instead.
//
// Writing never throws: a log that cannot be written (full disk, no log open) loses the
// line and counts it (GetLostLines). OpenLogFile throws ("file", ...) when the file cannot
// be opened. New log files get mode 0600.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CMutex.h"

class CLogFile;
using CLogFilePtr = std::unique_ptr<CLogFile>;

class CLogFile {
public:
  static constexpr long long kDefaultLimit = 8388608;  // 8 MiB

  CLogFile();
  ~CLogFile();
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // Opens (creating when missing) the log for appending; closes a log open before. A limit
  // of 0 or less means no limit. Throws ("file", kFileOpen, ...).
  void OpenLogFile(const CFileSpec& spec, long long limit = kDefaultLimit);
  void Close();
  bool IsOpen() const;
  CFileSpec GetSpec() const;

  // The option word: 32 flag bits that select optional lines; the log itself only stores
  // it. 0 after construction.
  uint32_t GetOptions() const { return mOptions.load(); }
  void SetOptions(uint32_t options) { mOptions.store(options); }
  bool HasOption(uint32_t mask) const { return (mOptions.load() & mask) != 0; }

  // One printf-formatted line without time stamp; a line feed is added when the text does
  // not end with one. (A text of several lines is written whole, in one piece.)
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LogV(const char* format, va_list args);
  // The same behind the local time, "2026-12-21 21:05:38 " (granularity 0) or with that
  // many digits of the second's fraction (3: "2026-12-21 21:05:38.123 ").
  void TimedLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void TimedLog(int granularity, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void TimedLogV(int granularity, const char* format, va_list args);
  // Bytes as they are (no line feed added), in one write, under the limit.
  void WriteRaw(const char* bytes, size_t length);

  // A CFile for code that writes to the log through the file interface (the extractors):
  // its Write goes through WriteRaw, so the lock and the limit hold. Reads and seeks on it
  // throw ("file", ..., kFileNotOpen). Owned by the log; valid while the log lives.
  CFile* GetFile();

  // The current local time in the log form ("2026-12-21 21:05:38"); with `utc`, in UTC and
  // followed by " UTC".
  static std::string FormatCurrentTime(bool utc = false);

  int64_t GetSize() const;
  long long GetLimit() const { return mLimit; }
  long GetLostLines() const;

private:
  class FileView;

  // REQUIRES: mLock is held.
  void WriteLocked(const char* bytes, size_t length);
  bool RotateLocked();

  mutable CMutex mLock;
  CFile mFile;
  long long mLimit = kDefaultLimit;
  int64_t mSize = 0;
  long mLost = 0;
  std::atomic<uint32_t> mOptions{0};
  std::unique_ptr<FileView> mView;
};
