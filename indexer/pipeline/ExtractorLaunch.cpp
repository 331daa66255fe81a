// Launching one extractor helper and connecting to it: params file, result file, launch,
// port, connection, peer check, greeting, version. Runs on the extractor thread.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "pipeline/ExtractorThread.h"
#include "core/IndexerPort.h"
#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CUTFConverter.h"
#include "bedrock/StMutexLocker.h"
#include "common/ExtractorProtocol.h"
#include "toolbelt/ErrorClasses.h"

namespace {

constexpr const char* kPlace = "ExtractorThread::LaunchAndConnectToExtractor";
constexpr int kConnectTimeoutSeconds = 15;
constexpr int kGreetingTimeoutSeconds = 15;
constexpr int kVersionTimeoutSeconds = 10;
// The helper listens before it writes its port, so the first connection attempt goes at once;
// the pauses only wait for a helper that is slow to answer (with many helpers starting at the
// start of an update, a second's pause before each first attempt made them come one by one).
constexpr double kPortPollSeconds = 0.02;
constexpr double kConnectPauseSeconds = 1.0;

void LogTimed(CLogFile* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogTimed(CLogFile* log, const char* format, ...) {
  if (!log) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log->TimedLog("%s", line);
}

// The decimal number at the start of `text` (an optional sign, then digits; 0 without
// digits), saturated to the 32-bit range.
int32_t LeadingDecimal(const char* text) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text) return 0;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

[[noreturn]] void Fail(int32_t what) { throw HierarchicalException(ExtractorThreadErrors::kClass, what, ExtractorThreadErrors::kLaunch); }

bool IsRefused(const HierarchicalException& e) {
  return e.CountLevels() > 0 && e.First().classCode == NetErrors::kClass && e.First().what == NetErrors::kRefused;
}

}  // namespace

void ExtractorThread::WriteExtractorParams(std::string& paramsPath, int32_t number) {
  CFileSpec spec;
  CFile::CreateFileWithUniqueName(CBasicFileSpec::kTemporaryItems, "QuorvalExtractorParams", spec);
  paramsPath = spec.GetFullPath();
  FILE* file = std::fopen(paramsPath.c_str(), "we");
  if (!file) return;  // the helper then reads an empty file and starts with its defaults
  std::fprintf(file, "%s\n", mIndexPath.c_str());
  std::fprintf(file, "%d\n", int(number));
  std::fprintf(file, "%d\n", mKeepProcessIdentity ? 1 : 0);
  std::fclose(file);
}

void ExtractorThread::LaunchExtractor() {
  SetConnection(nullptr);
  std::string paramsPath;
  WriteExtractorParams(paramsPath, mNumber);
  const CFileSpec paramsSpec(paramsPath);
  CFileSpec resultSpec;
  CNetConnection* connection = nullptr;
  try {
    CFile::CreateFileWithUniqueName(CBasicFileSpec::kTemporaryItems, "QuorvalExtractorResult",
                                    resultSpec);
    connection = LaunchAndConnectToExtractor(paramsPath, resultSpec.GetFullPath());
  } catch (...) {
    paramsSpec.DeleteOrTrashWithoutError();
    if (!resultSpec.GetFullPath().empty()) resultSpec.DeleteOrTrashWithoutError();
    throw;
  }
  // The helper has read its params by the time it answers (or never will): the index path
  // does not stay behind in the temporary folder. The result file is normally gone already.
  paramsSpec.DeleteOrTrashWithoutError();
  if (resultSpec.Exists()) resultSpec.DeleteOrTrashWithoutError();
  SetConnection(connection);
}

CNetConnection* ExtractorThread::LaunchAndConnectToExtractor(const std::string& paramsPath,
                                                             const std::string& resultPath) {
  CLogFile* log = mIndexerPort.GetLog();
  CLogFile* detailed = Detailed() ? log : nullptr;
  CProcessServices& process = CProcessServices::GetProcessServices();

  if (mHelperPath.empty()) {
    LogTimed(log, "invalid extractor %d path\n", int(mNumber));
    mProcessID = 0;
    return nullptr;
  }
  if (Stopping()) return nullptr;

  LogTimed(detailed, "launching extractor %d\n", int(mNumber));
  mProcessID = int32_t(process.Launch(CFileSpec(CUTFConverter::ToUTF8(mHelperPath)),
                                      {paramsPath, resultPath, std::to_string(mNumber)},
                                      !mKeepProcessIdentity));
  if (mProcessID == 0) {
    LogTimed(detailed, "    extractor %d failed\n", int(mNumber));
    return nullptr;
  }
  LogTimed(detailed, "    extractor %d OK (pid=%d)\n", int(mNumber), int(mProcessID));

  // The port. Children are reaped by the process services, so a helper that died is seen at
  // the next look.
  LogTimed(log, "waiting for data in result file %s for extractor %d\n", resultPath.c_str(),
           int(mNumber));
  mPort = 0;
  const CFileSpec resultSpec(resultPath);
  double waited = 0;
  while (mPort == 0) {
    CThread::Sleep(kPortPollSeconds);
    waited += kPortPollSeconds;
    if (!process.IsRunning(mProcessID)) {
      LogTimed(detailed, "extractor %d has exited immediately!\n", int(mNumber));
      mIndexerPort.LogException(HierarchicalException(ExtractorThreadErrors::kClass, ExtractorThreadErrors::kHelperGone, ExtractorThreadErrors::kLaunch), kPlace);
      mProcessID = 0;
      return nullptr;
    }
    if (Stopping()) {
      StopHelperProcess();
      return nullptr;
    }
    if (resultSpec.Exists() && resultSpec.GetSize() != 0) {
      LogTimed(log, "reading data for extractor %d\n", int(mNumber));
      uint16_t port = 0;
      bool read = false;
      try {
        CFile file(resultSpec);
        file.OpenForReading();
        read = file.Read(&port, sizeof port) == sizeof port;
        file.Close();
      } catch (...) {
        // Being replaced right now: read it at the next look.
      }
      if (read) {
        mPort = port;
        LogTimed(log, "    port=%d (extractor %d)\n", int(mPort), int(mNumber));
        resultSpec.DeleteOrTrashWithoutError();
      }
    }
    // A helper that runs but never says where it listens would hold this thread for ever.
    if (mPort == 0 && waited >= mPortWaitSeconds) {
      LogTimed(log, "extractor %d has not written its port\n", int(mNumber));
      StopHelperProcess();
      mIndexerPort.LogException(HierarchicalException(ExtractorThreadErrors::kClass, ExtractorThreadErrors::kNoLink, ExtractorThreadErrors::kLaunch), kPlace);
      return nullptr;
    }
  }
  LogTimed(log, "got data in result file for extractor %d\n", int(mNumber));

  std::unique_ptr<CNetConnection> connection(new CNetConnection());
  {
    StMutexLocker lock(mConnectionMutex);
    mLaunchConnection = connection.get();
  }
  try {
    connection->SetPeer("localhost", mPort);
    double refusedFor = 0;
    for (bool first = true;; first = false) {
      if (!first) CThread::Sleep(kConnectPauseSeconds);
      if (Stopping()) throw HierarchicalException(NetErrors::kClass, NetErrors::kInterrupted, NetErrors::kConnect);
      if (!process.IsRunning(mProcessID)) {
        LogTimed(detailed, "extractor %d has exited before connecting!\n", int(mNumber));
        Fail(ExtractorThreadErrors::kHelperGone);
      }
      LogTimed(detailed, "trying to connect to extractor %d\n", int(mNumber));
      try {
        connection->Connect(kConnectTimeoutSeconds);
        LogTimed(detailed, "    extractor %d connection OK\n", int(mNumber));
        break;
      } catch (const HierarchicalException& e) {
        LogTimed(detailed, "    extractor %d connection failed\n", int(mNumber));
        if (!IsRefused(e)) throw;
        refusedFor += kConnectPauseSeconds;
        if (refusedFor >= mConnectWaitSeconds) Fail(ExtractorThreadErrors::kNoLink);
        LogTimed(detailed, "    extractor %d connection refused, retrying\n", int(mNumber));
      }
    }
    // Whatever answers on the helper's port must be a socket of this user on this machine:
    // the documents we send name the user's files.
    if (!connection->IsPeerSameUser()) Fail(ExtractorThreadErrors::kHelperNotSameUser);
    if (Stopping()) throw HierarchicalException(NetErrors::kClass, NetErrors::kInterrupted, NetErrors::kConnect);
    GreetAndCheckVersion(*connection);
  } catch (...) {
    const HierarchicalException e = HierarchicalException::FromCurrentException();
    {
      StMutexLocker lock(mConnectionMutex);
      mLaunchConnection = nullptr;
    }
    connection.reset();
    StopHelperProcess();
    if (!Stopping()) mIndexerPort.LogException(e, kPlace);
    return nullptr;
  }
  {
    StMutexLocker lock(mConnectionMutex);
    mLaunchConnection = nullptr;
  }
  return connection.release();
}

void ExtractorThread::GreetAndCheckVersion(CNetConnection& connection) {
  const std::string hello = std::string(ExtractorProtocol::greating) + "\n";
  connection.Write(hello.data(), hello.size());
  std::string answer;
  connection.ReadLine(answer, kGreetingTimeoutSeconds, CNetConnection::kMaxLine);
  if (answer != ExtractorProtocol::greatingAnswer) Fail(ExtractorThreadErrors::kHelperAnswer);
  std::string version;
  connection.ReadLine(version, kVersionTimeoutSeconds, CNetConnection::kMaxLine);
  mMajorVersion = LeadingDecimal(version.c_str());
  const size_t dot = version.find('.');
  mMinorVersion = dot == std::string::npos ? 0 : LeadingDecimal(version.c_str() + dot + 1);
  if (mMajorVersion > int32_t(ExtractorProtocol::currentMajorVersion)) Fail(ExtractorThreadErrors::kHelperVersion);
}
