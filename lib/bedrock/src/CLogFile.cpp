/*
 * Appends text to a log file and keeps it within a size limit by renaming the full file to the
 * same name plus ".old". The formatting methods build a whole line before taking any lock, then
 * pass it to WriteRaw, which locks mLock and calls WriteLocked. Writes through the CFile returned
 * by GetFile take the same path. Methods ending in Locked expect mLock to be held already. A piece
 * that cannot be written raises no exception but is counted in mLost.
 */
#include "bedrock/CLogFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "bedrock/CDateTimeServices.h"
#include "bedrock/FileErrors.h"
#include "bedrock/StMutexLocker.h"

// The CFile face of a log: writes go to the log, under its lock and limit.
class CLogFile::FileView : public CFile {
public:
  explicit FileView(CLogFile* log) : mLog(log) {}
  void Write(const void* buffer, size_t count) override {
    // Bytes go through as given: no time and no line end is added.
    mLog->WriteRaw(static_cast<const char*>(buffer), count);
  }

private:
  CLogFile* mLog;
};

namespace {

std::string FormatV(const char* format, va_list args) {
  char small[512];
  va_list copy;
  // The first vsnprintf uses up its argument list, so it gets a copy and args stays fresh for a
  // second pass.
  va_copy(copy, args);
  int n = vsnprintf(small, sizeof small, format ? format : "", copy);
  va_end(copy);
  if (n < 0) return std::string();
  // A result of 511 characters fits with its terminator; 512 needs the second pass. A null format
  // gives length 0 and so returns here.
  if (size_t(n) < sizeof small) return std::string(small, size_t(n));
  // One byte extra for the terminator vsnprintf writes, cut off again by the resize.
  std::string text(size_t(n) + 1, '\0');
  vsnprintf(text.data(), text.size(), format, args);
  text.resize(size_t(n));
  return text;
}

void EndLine(std::string& text) {
  if (text.empty() || text.back() != '\n') text.push_back('\n');
}

}  // namespace

// The view holds a plain pointer back to this log, which owns it.
CLogFile::CLogFile() : mView(std::make_unique<FileView>(this)) {}

CLogFile::~CLogFile() {
  StMutexLocker lock(mLock);
  // An exception leaving a destructor would end the program.
  try {
    mFile.Close();
  } catch (const HierarchicalException&) {
  }
}

void CLogFile::OpenLogFile(const CFileSpec& spec, long long limit) {
  StMutexLocker lock(mLock);
  try {
    mFile.Close();
  } catch (const HierarchicalException&) {
  }
  mFile.Open(spec, CFile::kWrite | CFile::kCreate | CFile::kAppend, 0600);
  mView->SetSpec(spec);
  mLimit = limit;
  // Text already in the file counts towards the limit.
  mSize = mFile.GetSize();
}

void CLogFile::Close() {
  StMutexLocker lock(mLock);
  try {
    mFile.Close();
  } catch (const HierarchicalException&) {
    // The lines already written are the system's now; nothing more to do.
  }
}

bool CLogFile::IsOpen() const {
  StMutexLocker lock(mLock);
  return mFile.IsOpen();
}

CFileSpec CLogFile::GetSpec() const {
  StMutexLocker lock(mLock);
  return mFile.GetSpec();
}

int64_t CLogFile::GetSize() const {
  StMutexLocker lock(mLock);
  return mSize;
}

// Counts pieces, not line ends: one failed write of ten lines adds one. Reopening does not reset
// it.
long CLogFile::GetLostLines() const {
  StMutexLocker lock(mLock);
  return mLost;
}

// The log keeps ownership; the pointer is valid only as long as the log lives.
CFile* CLogFile::GetFile() { return mView.get(); }

void CLogFile::Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(format, args);
  va_end(args);
}

void CLogFile::LogV(const char* format, va_list args) {
  std::string text = FormatV(format, args);
  EndLine(text);
  WriteRaw(text.data(), text.size());
}

void CLogFile::TimedLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TimedLogV(0, format, args);
  va_end(args);
}

void CLogFile::TimedLog(int granularity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TimedLogV(granularity, format, args);
  va_end(args);
}

void CLogFile::TimedLogV(int granularity, const char* format, va_list args) {
  CDateTimeServices& time = CDateTimeServices::GetDateTimeServices();
  // Only the first line of a multi-line message carries the time.
  std::string text = time.FormatLogTime(time.GetCurrentMicroTime(), granularity);
  text.push_back(' ');
  text += FormatV(format, args);
  EndLine(text);
  WriteRaw(text.data(), text.size());
}

std::string CLogFile::FormatCurrentTime(bool utc) {
  CDateTimeServices& time = CDateTimeServices::GetDateTimeServices();
  if (utc) {
    CDateTimeServices::Fields f = time.SplitUTC(time.GetCurrentTime());
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", f.year, f.month, f.day,
             f.hour, f.minute, f.second);
    return text;
  }
  return time.FormatLogTime(time.GetCurrentMicroTime(), 0);
}

void CLogFile::WriteRaw(const char* bytes, size_t length) {
  if (length == 0) return;
  StMutexLocker lock(mLock);
  WriteLocked(bytes, length);
}

void CLogFile::WriteLocked(const char* bytes, size_t length) {
  if (!mFile.IsOpen()) {
    ++mLost;
    return;
  }
  if (mLimit > 0) {
    // With a limit of 100, a 150-byte line is cut to 100 bytes, the last one overwritten by the
    // newline. Rotating first leaves mSize at 0, so the nested call neither cuts nor rotates
    // again.
    if (length > size_t(mLimit)) {
      // Keep the start of an over-long piece, still ending its line.
      bool line = bytes[length - 1] == '\n';
      std::string cut(bytes, size_t(mLimit));
      if (line) cut.back() = '\n';
      if (mSize > 0 && !RotateLocked()) {
        ++mLost;
        return;
      }
      WriteLocked(cut.data(), cut.size());
      return;
    }
    // With a limit of 100 and 90 bytes in the file, 10 more still fit, while 11 rotate first.
    if (mSize + int64_t(length) > mLimit && !RotateLocked()) {
      ++mLost;
      return;
    }
  }
  // One write(2) for the whole piece: with O_APPEND the kernel keeps it in one block.
  const char* at = bytes;
  size_t left = length;
  while (left > 0) {
    ssize_t n = ::write(mFile.GetDescriptor(), at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ++mLost;
      return;
    }
    // A short write is continued from where it stopped, and mSize follows the bytes that really
    // arrived.
    mSize += n;
    at += n;
    left -= size_t(n);
  }
}

bool CLogFile::RotateLocked() {
  CFileSpec spec = mFile.GetSpec();
  CFileSpec old(spec.GetFullPath() + ".old");
  try {
    mFile.Close();
  } catch (const HierarchicalException&) {
  }
  // rename replaces an earlier ".old", so one previous log is kept.
  bool renamed = ::rename(spec.c_str(), old.c_str()) == 0;
  try {
    // After a failed rename, start over in the same file.
    mFile.Open(spec, CFile::kWrite | CFile::kCreate | CFile::kAppend | (renamed ? 0 : CFile::kTruncate),
               0600);
    mSize = mFile.GetSize();
  } catch (const HierarchicalException&) {
    return false;
  }
  // Callers rely on an empty file here for the next piece to fit the limit.
  return mSize == 0;
}
