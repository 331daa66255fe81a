// The extractor thread's loop: commands from the extraction pipe, one exchange with the
// helper per command, time-outs and crashes, and the results posted to the indexer thread.
#include "pipeline/ExtractorThread.h"

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include <mxml.h>

#include "pipeline/ExtractedContent.h"
#include "core/IndexerPort.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "common/ExtractorProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"
#include "bedrock/LogOptions.h"

std::atomic<int32_t> ExtractorThread::sAvailableExtractors{0};
std::atomic<int32_t> ExtractorThread::sUnprocessedExtractorResults{0};

namespace {

constexpr int kSendTimeoutSeconds = 60;
constexpr int kReceiveTimeoutSeconds = 10;
// A helper that closed its connection is given this long to end by itself.
constexpr int64_t kHelperExitMicroseconds = 2000000;
constexpr int64_t kHelperKillMicroseconds = 1000000;

std::string NameOf(mxml_node_t* node) {
  const char* name = node && mxmlGetType(node) == MXML_ELEMENT ? mxmlGetElement(node) : nullptr;
  return name ? name : "";
}

bool IsClass(const HierarchicalException& e, uint32_t classCode) {
  return e.CountLevels() > 0 && e.First().classCode == classCode;
}

}  // namespace

ExtractorThread::ExtractorThread(CThread** slot, CMutex* slotMutex, IndexerPort& port,
                                 CPipe<Command>& pipe, const std::u16string& helperPath,
                                 const std::string& indexPath, int32_t extractorNumber,
                                 bool keepProcessIdentity)
    : CThread(slot, slotMutex),
      mIndexerPort(port),
      mIndexPath(indexPath),
      mHelperPath(helperPath),
      mNumber(extractorNumber),
      mKeepProcessIdentity(keepProcessIdentity),
      mExtractionPipe(&pipe) {
  SetName("Extractor" + std::to_string(extractorNumber));
  if (slot) {
    StMutexLocker lock(*slotMutex);
    *slot = this;
  }
}

ExtractorThread::~ExtractorThread() {
  SetConnection(nullptr);
}

bool ExtractorThread::Detailed() const {
  CLogFile* log = mIndexerPort.GetLog();
  return log && log->HasOption(LogOptions::kIncidentLines);
}

void ExtractorThread::SetConnection(CNetConnection* connection) {
  CNetConnection* old = nullptr;
  {
    StMutexLocker lock(mConnectionMutex);
    old = mConnection;
    mConnection = connection;
    if (connection && mStopRequested.load()) connection->Interrupt();
  }
  delete old;
}

void ExtractorThread::RequestStop() {
  mStopRequested = true;
  ExtractedTextBacklog::Shared().Wake();
  StMutexLocker lock(mConnectionMutex);
  if (mConnection) mConnection->Interrupt();
  if (mLaunchConnection) mLaunchConnection->Interrupt();
}

void ExtractorThread::StopHelperProcess() {
  if (mProcessID == 0) return;
  CProcessServices& process = CProcessServices::GetProcessServices();
  // Only a helper that is still ours and running is signalled: a reaped ID may be reused.
  if (process.IsRunning(mProcessID)) {
    process.Terminate(mProcessID);
    if (!process.WaitForExit(mProcessID, kHelperKillMicroseconds)) {
      process.Kill(mProcessID);
      process.WaitForExit(mProcessID, kHelperKillMicroseconds);
    }
  }
  mProcessID = 0;
}

void ExtractorThread::ShutDownHelper() {
  SetConnection(nullptr);
  if (mProcessID == 0) return;
  // The helper ends when its connection closes; one that does not is ended here.
  if (!CProcessServices::GetProcessServices().WaitForExit(mProcessID, kHelperExitMicroseconds)) {
    StopHelperProcess();
  }
  mProcessID = 0;
}

void ExtractorThread::Relaunch() {
  SetConnection(nullptr);
  mWillExit = false;
  if (Stopping()) return;
  LaunchExtractor();
}

void ExtractorThread::ReportException(const HierarchicalException& e) {
  HierarchicalException copy(e);
  copy.AddLevel(ExtractorThreadErrors::kClass, ThreadReportErrors::kReported, ThreadReportErrors::kInRun, 0);
  mIndexerPort.PutException(new HierarchicalException(copy));
}

void ExtractorThread::PostResult(mxml_node_t* element, bool countsAsResult) {
  IndexerAction::Action action;
  action.kind = IndexerAction::Kind::kActionCrawlerResult;
  action.priority = 2;
  action.tree.reset(element);
  if (countsAsResult) sUnprocessedExtractorResults.fetch_add(1);
  try {
    mIndexerPort.PutAction(std::move(action));
  } catch (...) {
    if (countsAsResult) sUnprocessedExtractorResults.fetch_sub(1);
    throw;  // the refused action has freed the element
  }
}

void ExtractorThread::PostBlacklist(const std::string& path) {
  mCommandBlacklisted = true;
  PostResult(XMLHelper::AddString(nullptr, ExtractorProtocol::blacklistFile, path), false);
}

void ExtractorThread::PostEmptyFileContent(const std::string& path) {
  mxml_node_t* content = mxmlNewElement(MXML_NO_PARENT, ExtractorProtocol::fileContent);
  XMLHelper::AddString(content, ExtractorProtocol::fileContentPath, path);
  PostResult(content, true);
}

XMLTree ExtractorThread::SendCommandAndGetResult(XMLTree element, uint32_t timeoutSeconds) {
  mCommandBlacklisted = false;
  XMLTree root(mxmlNewElement(MXML_NO_PARENT, ExtractorProtocol::extractorCommand));
  std::string path;
  XMLHelper::GetString(element.get(), ExtractorProtocol::extractPath, path);
  mxmlAdd(root.get(), MXML_ADD_AFTER, MXML_ADD_TO_PARENT, element.release());
  const int timeout = timeoutSeconds > uint32_t(INT_MAX) ? INT_MAX : int(timeoutSeconds);
  CLogFile* log = mIndexerPort.GetLog();

  int attempts = 0;  // unannounced failures while waiting for the answer
  int resends = 0;   // every further send of this command
  // True when the command has been sent too often: its file then counts as failed twice.
  auto resendLimitReached = [&]() {
    if (++resends <= kMaxResends) return false;
    if (log) {
      log->TimedLog("### Extractor %d got no answer for %s after %d sends; blacklist file\n",
                    int(mNumber), path.c_str(), resends);
    }
    PostBlacklist(path);
    return true;
  };

  XMLTree result;
  while (!Stopping()) {
    if (!mConnection) {
      // No helper since an earlier launch failed: one fresh launch per command.
      Relaunch();
      if (!mConnection) break;
    }
    bool receiving = false;
    try {
      // The command stays ours: it is sent again to a relaunched helper.
      XMLHelper::SendXMLToConnection(*mConnection, kSendTimeoutSeconds, 0, mCompressor,
                                     root.get());
      receiving = true;
      std::string line;
      mConnection->ReadLine(line, timeout, CNetConnection::kMaxLine);
      if (XMLHelper::IsXMLStreamHeaderLine(line)) {
        result = XMLHelper::ReceiveXMLFromConnection(*mConnection, kReceiveTimeoutSeconds, line,
                                                     mCompressor);
      }
    } catch (const HierarchicalException& e) {
      if (!IsClass(e, NetErrors::kClass)) {
        // The stream is out of step (a damaged document): the next command gets a new helper.
        SetConnection(nullptr);
        StopHelperProcess();
        throw;
      }
      if (Stopping()) break;
      if (e.First().what == 1 && log) {
        log->TimedLog("### Extractor %d timed out (%d s)\n", int(mNumber), timeout);
      }
      StopHelperProcess();
      if (mWillExit) {
        if (log) {
          log->TimedLog("### Extractor %d quit voluntarily (%s); relaunch extractor\n",
                        int(mNumber), mWillExitReason.c_str());
        }
      } else if (!receiving) {
        if (log) log->TimedLog("### Extractor %d quit unexpectedly; relaunch extractor\n", int(mNumber));
      } else {
        if (log) {
          log->TimedLog("### Extractor %d quit unexpectedly (quit #%d) while extracting %s; %s\n",
                        int(mNumber), attempts + 1, path.c_str(),
                        attempts == 0 ? "relaunch extractor and retry once"
                                      : "blacklist file and relaunch extractor");
        }
        if (attempts > 0) PostBlacklist(path);
        ++attempts;
      }
      Relaunch();
      if (attempts >= 2 || resendLimitReached()) break;
      continue;
    }
    if (result || attempts >= 2 || resendLimitReached()) break;
  }
  return result;
}

void ExtractorThread::TakeContent(mxml_node_t* fileContent, const std::string& path) {
  // The text waits in the helper's block while the indexer holds its bound of texts, and a
  // large one also while the large ones before it are being written. A large text's share
  // of both bounds stays with its words until they are written: while its words and
  // Xapian's copy of them make the indexer's largest moment, fewer other texts come in.
  const size_t bytes = ExtractedContent::AnnouncedBytes(fileContent);
  const bool large = bytes >= ExtractedTextBacklog::kLargeTextBytes;
  std::vector<ExtractedTextBacklog::Reservation> untilWritten;
  if (large) {
    untilWritten.push_back(ExtractedTextBacklog::SharedLarge().Reserve(
        bytes, mStopRequested, ExtractedTextBacklog::kLargeTextPatience));
  }
  ExtractedTextBacklog::Reservation held =
      ExtractedTextBacklog::Shared().Reserve(bytes, mStopRequested);
  if (Stopping()) return;
  if (large) untilWritten.push_back(std::move(held));
  std::string error;
  if (!ExtractedContent::Inline(fileContent, &error, std::move(held))) {
    if (CLogFile* log = mIndexerPort.GetLog()) {
      log->TimedLog("### Extractor %d: the text of %s cannot be read\n%s", int(mNumber),
                    path.c_str(), error.c_str());
    }
    return;
  }
  ExtractedContent::Prepare(fileContent, mPreparer, mTextPacking, std::move(untilWritten));
}

void ExtractorThread::HandleCommand(Command& command) {
  if (!command.element) return;
  mTextPacking = command.textPacking;
  std::string path;
  XMLHelper::GetString(command.element.get(), ExtractorProtocol::extractPath, path);
  XMLTree result;
  try {
    result = SendCommandAndGetResult(std::move(command.element), command.timeoutSeconds);
  } catch (...) {
    // The indexer still waits for this file: release its queued extraction.
    if (!Stopping() && !mCommandBlacklisted) PostEmptyFileContent(path);
    throw;
  }
  bool answered = mCommandBlacklisted;
  if (result && NameOf(result.get()) == ExtractorProtocol::extractorResult) {
    mxml_node_t* child = mxmlGetFirstChild(result.get());
    while (child) {
      mxml_node_t* next = mxmlGetNextSibling(child);
      const std::string name = NameOf(child);
      if (name == ExtractorProtocol::extractorWillExit) {
        mWillExit = true;
        mWillExitReason = XMLHelper::GetOwnText(child);
      } else if (!name.empty()) {
        std::string resultPath;
        if (name == ExtractorProtocol::fileContent) {
          XMLHelper::GetString(child, ExtractorProtocol::fileContentPath, resultPath);
          TakeContent(child, resultPath);
        } else if (name == ExtractorProtocol::blacklistFile) {
          resultPath = XMLHelper::GetOwnText(child);
        }
        if (!resultPath.empty() && resultPath == path) answered = true;
        mxmlRemove(child);
        // Only "FileContent" is counted: it is the one result the indexer counts back.
        PostResult(child, name == ExtractorProtocol::fileContent);
      }
      child = next;
    }
  }
  result.reset();
  if (!answered && !Stopping()) PostEmptyFileContent(path);
  if (mWillExit && !Stopping()) {
    // The text is copied: hanging up now lets the helper remove its blocks and end; the
    // next command starts a new one.
    if (CLogFile* log = mIndexerPort.GetLog()) {
      log->TimedLog("### Extractor %d quit voluntarily (%s); relaunch extractor\n", int(mNumber),
                    mWillExitReason.c_str());
    }
    ShutDownHelper();
    mWillExit = false;
  }
}

void ExtractorThread::Run() {
  try {
    LaunchExtractor();
  } catch (...) {
    // The thread stays: each command tries a fresh launch.
    ReportException(HierarchicalException::FromCurrentException());
  }
  sAvailableExtractors.fetch_sub(1);
  try {
    while (!Stopping()) {
      Command command;
      sAvailableExtractors.fetch_add(1);
      try {
        mExtractionPipe->Get(&command);
      } catch (...) {
        sAvailableExtractors.fetch_sub(1);
        throw;
      }
      sAvailableExtractors.fetch_sub(1);
      if (Stopping()) break;
      try {
        HandleCommand(command);
      } catch (...) {
        ReportException(HierarchicalException::FromCurrentException());
      }
      if (command.code == Command::kStop) break;
    }
  } catch (const HierarchicalException& e) {
    const bool aborted = IsClass(e, ThreadErrors::kClass) && e.First().what == ThreadErrors::kPipeAborted;
    if (!aborted) ReportException(e);
  } catch (...) {
    ReportException(HierarchicalException::FromCurrentException());
  }
  ShutDownHelper();
}
