/*
 * Runs the helper's conversation with its indexer: one connection is accepted after a greeting,
 * then commands are read and answered one at a time until either side ends it. Serve drives these
 * steps in order; CommandLoop passes each document to HandleCommand, which has AddFileContent add
 * one entry per file. The count of extracted files runs across commands and can retire the
 * process. Terminate comes from another thread, so the listener and connection pointers are
 * published and cleared under mLock, and the terminated flag is read again after each publication.
 */
#include "ExtractorSession.h"

#include <mxml.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "FileContentExtraction.h"
#include "SharedContentStore.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CDateTimeServices.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/StMutexLocker.h"
#include "common/ExtractorProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"

namespace {

constexpr int kGreetingSeconds = 15;
constexpr int kSendSeconds = 60;
constexpr int kHangUpSeconds = 20;
constexpr int kBodySeconds = 60;

// Call it only from inside a catch block, since it takes the exception being handled. A null log
// makes it do nothing.
void LogException(CLogFile* log, const char* where) {
  if (!log) return;
  HierarchicalException e = HierarchicalException::FromCurrentException();
  log->TimedLog("%s\n", where);
  log->TimedLog("### HIERARCHICAL EXCEPTION CAUGHT ###\n");
  log->Log("%s", e.LevelLines().c_str());
}

bool IsNet(const HierarchicalException& e, int32_t what) {
  return e.CountLevels() > 0 && e.First().classCode == NetErrors::kClass && e.First().what == what;
}

}  // namespace

ExtractorSession::ExtractorSession(const ExtractorParams& params, CLogFile* log, CLogFile* filesLog)
    : mParams(params),
      mLog(log),
      mFilesLog(filesLog),
      mExtraction(std::make_unique<FileContentExtraction>(log, filesLog)),
      mContents(std::make_unique<SharedContentStore>()) {
  mFileLimit = FileLimitFor(params.extractorNumber);
  // A value that is no number reads as 0 and, like a negative one, leaves the staggered limit in
  // place; a positive value applies to every extractor number alike.
  if (const char* limit = std::getenv("QUORVAL_EXTRACTOR_FILE_LIMIT")) {
    long value = std::atol(limit);
    if (value > 0) mFileLimit = value;
  }
}

ExtractorSession::~ExtractorSession() = default;

// Eight steps of 5000 / 2 / 8 = 312 files (whole-number division): number 1 gets 5000, number 2
// gets 5312, number 8 gets 5000 + 7 * 312 = 7184, and number 9 starts again at 5000. Zero and
// negative numbers get 5000.
long ExtractorSession::FileLimitFor(int32_t extractorNumber) {
  constexpr long kSteps = 8;
  const long step = extractorNumber > 0 ? long(extractorNumber - 1) % kSteps : 0;
  return kDefaultFileLimit + step * (kDefaultFileLimit / 2 / kSteps);
}

// The flag is set before the pointers are looked at, while the session thread publishes a pointer
// before it reads the flag, so whichever comes first, one side calls Interrupt. Holding mLock
// during the calls keeps the objects usable, because the session thread clears a pointer under the
// same lock before it closes the object.
void ExtractorSession::Terminate() {
  mTerminated.store(true);
  mExtraction->Abort();
  StMutexLocker locker(mLock);
  if (mListener) mListener->Interrupt();
  if (mConnection) mConnection->Interrupt();
}

int ExtractorSession::Serve(const std::string& resultPath) {
  CNetConnection listener;
  uint16_t port = 0;
  try {
    // Loopback only: the indexer is on this machine, and nobody else may reach the helper.
    port = listener.Listen(false, 0, 0, 4);
    // The socket must listen before the file appears, because the indexer may connect as soon as
    // it has read the port.
    ExtractorLaunchFiles::WriteResultFile(resultPath, port);
  } catch (...) {
    LogException(mLog, "ExtractorSession::Serve exception (announcing the port):");
    return 1;
  }
  mLog->TimedLog("listening on port %d\n", int(port));
  {
    StMutexLocker locker(mLock);
    mListener = &listener;
  }
  // Catches a Terminate that ran before mListener was set and so found nothing to interrupt.
  if (mTerminated.load()) listener.Interrupt();
  const bool accepted = AcceptIndexer(listener);
  {
    StMutexLocker locker(mLock);
    mListener = nullptr;
  }
  listener.Close();
  if (!accepted) return mTerminated.load() ? 0 : 1;

  std::unique_ptr<CNetConnection> connection;
  {
    StMutexLocker locker(mLock);
    // Ownership passes here, but mConnection stays set so that Terminate can still wake the
    // command loop.
    connection.reset(mConnection);
  }
  const int status = CommandLoop(*connection);
  {
    StMutexLocker locker(mLock);
    mConnection = nullptr;
  }
  connection->Close();
  return status;
}

bool ExtractorSession::AcceptIndexer(CNetConnection& listener) {
  const int64_t deadline =
      CDateTimeServices::GetDateTimeServices().GetMonotonicMicroTime() + int64_t(kAcceptSeconds) * 1000000;
  while (!mTerminated.load()) {
    // One deadline covers the whole wait, so refused peers do not restart the 120 s. The remainder
    // is cut to whole seconds: 119.4 s left gives a wait of 119, and less than one second left
    // ends the loop, so Accept is never given 0.
    const int64_t left =
        (deadline - CDateTimeServices::GetDateTimeServices().GetMonotonicMicroTime()) / 1000000;
    if (left <= 0) break;
    std::unique_ptr<CNetConnection> peer;
    try {
      peer.reset(listener.Accept(int(left)));
    } catch (const HierarchicalException& e) {
      if (IsNet(e, 1)) break;  // time-out
      if (IsNet(e, 4)) return false;
      LogException(mLog, "ExtractorSession::AcceptIndexer exception:");
      return false;
    }
    const std::string address = peer->GetPeerAddress();
    // Extracted texts are the user's documents: only a process of this same user may ask.
    if (!peer->IsPeerSameUser()) {
      mLog->TimedLog("### refused a connection from %s: not a local peer of this user\n",
                     address.c_str());
      continue;
    }
    {
      // Published before the greeting so that Terminate can break off a peer that connects and
      // stays silent.
      StMutexLocker locker(mLock);
      mConnection = peer.get();
    }
    if (mTerminated.load()) peer->Interrupt();
    if (Greet(*peer)) {
      peer.release();  // mConnection owns it now
      mLog->TimedLog("indexer connected from %s\n", address.c_str());
      return true;
    }
    StMutexLocker locker(mLock);
    mConnection = nullptr;
  }
  if (!mTerminated.load())
    mLog->TimedLog("### no indexer connected within %d s; quitting\n", kAcceptSeconds);
  return false;
}

// The peer speaks first and must send the exact greeting line; the answer is two lines, the second
// being the version as "major.minor". Failures are caught here and turn into false, so that a bad
// peer costs only its own connection and the helper goes on listening.
bool ExtractorSession::Greet(CNetConnection& connection) {
  try {
    std::string line;
    connection.ReadLine(line, kGreetingSeconds, CNetConnection::kMaxLine);
    if (line != ExtractorProtocol::greating) {
      mLog->TimedLog("### wrong greeting (%zu bytes); connection closed\n", line.size());
      return false;
    }
    const std::string answer = std::string(ExtractorProtocol::greatingAnswer) + "\n" +
                               std::to_string(ExtractorProtocol::currentMajorVersion) + "." +
                               std::to_string(ExtractorProtocol::currentMinorVersion) + "\n";
    connection.Write(answer, kGreetingSeconds);
    return true;
  } catch (...) {
    LogException(mLog, "ExtractorSession::Greet exception:");
    return false;
  }
}

int ExtractorSession::CommandLoop(CNetConnection& connection) {
  for (;;) {
    std::string line;
    XMLTree command;
    try {
      connection.ReadLine(line, 0, CNetConnection::kMaxLine);
      if (!XMLHelper::IsXMLStreamHeaderLine(line)) {
        mLog->TimedLog("### ignored a line that announces no document (%zu bytes)\n", line.size());
        continue;
      }
      command = XMLHelper::ReceiveXMLFromConnection(connection, kBodySeconds, line, mCompressor);
    } catch (const HierarchicalException& e) {
      if (IsNet(e, NetErrors::kClosedByPeer) || IsNet(e, NetErrors::kInterrupted)) {
        mLog->TimedLog(IsNet(e, NetErrors::kClosedByPeer) ? "indexer connection closed\n" : "terminated\n");
        return 0;
      }
      LogException(mLog, "ExtractorSession::CommandLoop exception (receiving):");
      // A damaged document leaves the stream in step; anything else (an oversized
      // announcement, a broken stream) does not, so the session ends.
      if (e.First().classCode != XMLErrors::kClass || e.First().when == XMLErrors::kTooLarge) return 1;
    } catch (...) {
      LogException(mLog, "ExtractorSession::CommandLoop exception (receiving):");
      return 1;
    }

    bool willExit = false;
    std::string reason;
    // A damaged command still gets its (empty) result, so that the indexer does not wait
    // for it until its time-out.
    XMLTree result(command ? HandleCommand(command.get(), willExit, reason)
                        : XMLHelper::AddElement(nullptr, ExtractorProtocol::extractorResult));
    command.reset();
    try {
      XMLHelper::SendXMLToConnection(connection, kSendSeconds, CDataCompressor::kNone, mCompressor,
                                     std::move(result));
    } catch (const HierarchicalException& e) {
      if (IsNet(e, NetErrors::kClosedByPeer) || IsNet(e, NetErrors::kInterrupted)) {
        mLog->TimedLog(IsNet(e, NetErrors::kClosedByPeer) ? "indexer connection closed\n" : "terminated\n");
        return 0;
      }
      LogException(mLog, "ExtractorSession::CommandLoop exception (sending):");
      return 1;
    }
    if (willExit) {
      mLog->TimedLog("quitting: %s\n", reason.c_str());
      WaitForIndexerHangUp(connection);
      return 0;
    }
    if (mTerminated.load()) return 0;
  }
}

void ExtractorSession::WaitForIndexerHangUp(CNetConnection& connection) {
  // The last result's text is still in shared memory, and our blocks are removed when we
  // exit: the indexer hangs up once it has copied the text. Bounded, in case it never does.
  try {
    std::string line;
    // At most four lines are read and dropped, each under a limit of 20 / 4 = 5 s; a
    // HierarchicalException ends the wait at once.
    for (int i = 0; i < 4 && !mTerminated.load(); ++i) connection.ReadLine(line, kHangUpSeconds / 4, 1 << 20);
  } catch (const HierarchicalException&) {
    // Closed by the indexer (or interrupted by SIGTERM): its copy is done or not wanted.
  }
}

// The caller owns the returned tree. A document that is no command yields an empty result rather
// than null, because CommandLoop sends whatever comes back as the answer.
mxml_node_t* ExtractorSession::HandleCommand(mxml_node_t* command, bool& willExit, std::string& reason) {
  mxml_node_t* result = XMLHelper::AddElement(nullptr, ExtractorProtocol::extractorResult);
  mxml_node_t* root = XMLHelper::GetRootElement(command);
  const char* rootName = root ? mxmlGetElement(root) : nullptr;
  if (!rootName || std::string(rootName) != ExtractorProtocol::extractorCommand) {
    mLog->TimedLog("### ignored a document that is no command (%s)\n", rootName ? rootName : "none");
    return result;
  }
  bool relaunch = false;
  for (mxml_node_t* child = mxmlGetFirstChild(root); child; child = mxmlGetNextSibling(child)) {
    if (mxmlGetType(child) != MXML_ELEMENT) continue;
    const std::string name = mxmlGetElement(child);
    if (name != ExtractorProtocol::extract) {
      mLog->TimedLog("### ignored the unknown command \"%s\"\n", name.c_str());
      continue;
    }
    std::string path;
    if (!XMLHelper::GetString(child, ExtractorProtocol::extractPath, path) || path.empty()) {
      mLog->TimedLog("### ignored an \"Extract\" without \"Path\"\n");
      continue;
    }
    AddFileContent(result, path, relaunch, reason);
    ++mFilesDone;
  }
  // The limit is checked after the whole command, not between its files: with 4998 files done, a
  // limit of 5000 and a command of 10 paths, all 10 are extracted and the exit is announced at
  // 5008. If an extractor asked for the relaunch, its reason is the one reported.
  if (!relaunch && mFilesDone >= mFileLimit)
    reason = "extracted " + std::to_string(mFilesDone) + " files";
  if (relaunch || mFilesDone >= mFileLimit) {
    willExit = true;
    XMLHelper::AddString(result, ExtractorProtocol::extractorWillExit, reason);
  }
  return result;
}

void ExtractorSession::AddFileContent(mxml_node_t* result, const std::string& path, bool& relaunch,
                                      std::string& reason) {
  FileContentRecord record;
  mExtraction->Extract(path, record);
  std::string sharedName;
  // Without shared memory the record still goes out: the name stays empty, the two elements about
  // the text are left out, and the metadata is sent.
  try {
    sharedName = mContents->Put(record.content);
  } catch (...) {
    LogException(mLog, "ExtractorSession::AddFileContent exception (shared memory):");
  }
  namespace P = ExtractorProtocol;
  mxml_node_t* content = XMLHelper::AddElement(result, P::fileContent);
  XMLHelper::AddString(content, P::fileContentPath, record.path);
  if (!sharedName.empty()) {
    XMLHelper::AddString(content, P::fileContentContentSharedMem, sharedName);
    // The size is in bytes, not characters: 1000 UTF-16 units are announced as 2000.
    XMLHelper::AddInt64(content, P::fileContentContentSharedMemSize,
                        int64_t(record.content.size() * sizeof(char16_t)));
  }
  XMLHelper::AddString(content, P::fileContentTitle, record.title);
  XMLHelper::AddString(content, P::fileContentPeople, record.people);
  XMLHelper::AddString(content, P::fileContentKeywords, record.keywords);
  XMLHelper::AddString(content, P::fileContentOtherMetadata, record.otherMetadata);
  XMLHelper::AddString(content, P::fileContentSpotlightAttributes, record.spotlightAttributes);
  XMLHelper::AddString(content, P::fileContentTags, record.tags);
  if (record.date != 0) XMLHelper::AddDateTime(content, P::fileContentDate, record.date);
  XMLHelper::AddString(content, P::fileContentLanguage, record.language);
  XMLHelper::AddString(content, P::fileContentDisplayName, record.displayName);
  XMLHelper::AddInt64(content, P::fileContentExtractDurationMillisecs, record.extractDuration);
  // One request is enough for the whole command; the remaining paths are still extracted, and the
  // first non-empty reason is kept.
  if (record.relaunchRequested) {
    relaunch = true;
    if (reason.empty()) reason = record.relaunchReason;
  }
}
