#include "service/QuorvalCommandReceiver.h"

#include <algorithm>
#include <cstdio>
#include <mxml.h>
#include <utility>

#include "core/IndexerAction.h"
#include "core/IndexerPort.h"
#include "service/QueryService.h"
#include "service/QuorvalResultSender.h"
#include "service/RefusedCommand.h"
#include "service/ServiceHost.h"
#include "service/StarterSettings.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"

namespace QP = QuorvalProtocol;

namespace {
constexpr int kDocumentSeconds = 10;
constexpr int kTLSReplySeconds = 60;
// A command this long leaves enough freed memory behind to be worth handing back.
constexpr unsigned long long kLargeCommandBytes = 1 << 20;
// No field of a command (a query string, a path, a word) may be longer: a search for a text
// of megabytes costs the engine far more than the index could ever answer. Such a document is
// refused as it arrives, before any tree is built; the session goes on.
constexpr size_t kMaxCommandField = size_t(1) << 20;
constexpr XMLHelper::ReceiveLimits kCommandLimits{XMLHelper::kClientCommandLimits.maxXMLLength,
                                                  XMLHelper::kClientCommandLimits.maxTags,
                                                  kMaxCommandField};
struct GreetingFailed {};

bool IsElement(mxml_node_t* node) { return node && mxmlGetType(node) == MXML_ELEMENT; }
std::string NameOf(mxml_node_t* node) {
  const char* name = mxmlGetElement(node);
  return name ? name : "";
}
bool EndsSession(const HierarchicalException& e) {
  return e.FindLevel(NetErrors::kClass) || e.FindLevel(XMLErrors::kClass, XMLErrors::kDocument);
}
}  // namespace

std::atomic<int> QuorvalCommandReceiver::sLiveCount{0};
std::atomic<uint64_t> QuorvalCommandReceiver::sNextSerial{0};

QuorvalCommandReceiver::QuorvalCommandReceiver(std::vector<CThread*>* list, CMutex* listMutex,
                                               IndexerPort& port, QueryService& service,
                                               CNetConnection* connection,
                                               std::unique_ptr<ConnectionAdmission::Ticket> ticket)
    : CThread(nullptr, listMutex),
      mConnectionList(list),
      mConnectionListMutex(listMutex),
      mPort(port),
      mService(service),
      mConnection(connection),
      mTicket(std::move(ticket)),
      mSerial(++sNextSerial) {
  SetName("QVCmdReceiver");
  sLiveCount += 1;
  // A receiver that still has to read its client's greeting joins the list once it has a
  // result sender: a thread in the list can always take a reply. (A reply for a client that
  // left, whose receiver's memory a new one got, must not find a receiver without a pipe.)
  if (!mTicket) JoinConnectionList();
}

void QuorvalCommandReceiver::JoinConnectionList() {
  StMutexLocker lock(mConnectionListMutex);
  mConnectionList->push_back(this);
}

QuorvalCommandReceiver::~QuorvalCommandReceiver() {
  // CThread deletes the receiver while holding the list mutex (recursive, so a delete on a
  // path that already holds it is fine too).
  StMutexLocker lock(mConnectionListMutex);
  auto it = std::find(mConnectionList->begin(), mConnectionList->end(), this);
  if (it != mConnectionList->end()) mConnectionList->erase(it);
  lock.Unlock();
  delete mConnection;
  mTicket.reset();
  sLiveCount -= 1;
}

CPipe<XMLTree>* QuorvalCommandReceiver::GetResultPipe() {
  StMutexLocker lock(mSenderMutex);
  return mResultSender ? mResultSender->GetResultPipe() : nullptr;
}

bool QuorvalCommandReceiver::PeerIsLocal() const {
  try {
    return CNetConnection::IsLocalAddress(mConnection->GetPeerAddress()) &&
           mConnection->IsPeerSameUser();
  } catch (...) {
    return false;
  }
}

std::string QuorvalCommandReceiver::PeerAddress() const {
  try {
    return mConnection ? mConnection->GetPeerAddress() : std::string();
  } catch (...) {
    return std::string();
  }
}

void QuorvalCommandReceiver::ReportException() {
  HierarchicalException e = HierarchicalException::FromCurrentException();
  e.AddLevel(ThreadReportErrors::kQuorvalCommandReceiver, ThreadReportErrors::kReported, ThreadReportErrors::kInRun, 0);
  mPort.PutException(new HierarchicalException(e));
}

void QuorvalCommandReceiver::Run() {
  CLogFile* log = mPort.GetLog();
  auto logOpen = [log] { return log && log->IsOpen(); };
  bool started = false;
  bool registered = false;
  try {
    if (mTicket) {
      if (!mTicket->Greet(*mConnection)) {
        ConnectionAdmission::LogLine(log, "...bad handshake\n");
        throw GreetingFailed();
      }
      ConnectionAdmission::LogLine(log, "...client connected\n");
    }
    mResultSender = new QuorvalResultSender(&mResultSender, &mSenderMutex, &mSenderDone,
                                            mPort, this, mConnection);
    try {
      mResultSender->Start();
    } catch (...) {
      delete mResultSender;
      mResultSender = nullptr;
      throw;
    }
    started = true;
    if (mTicket) JoinConnectionList();
    mQuitWithClient = false;
    mService.Clients().AddQuorvalCommandReceiver(this);
    registered = true;
    ConnectionAdmission::LogLine(log, "command receiver thread 0x%016lx started (%d threads)\n",
                                 (unsigned long)this,
                                 int(mService.Clients().CountQuorvalCommandReceivers()));
    ReadLoop();
  } catch (const GreetingFailed&) {
  } catch (...) {
    ReportException();
  }
  if (registered) mService.Clients().RemoveQuorvalCommandReceiver(this);
  {
    StMutexLocker lock(mConnectionListMutex);
    auto it = std::find(mConnectionList->begin(), mConnectionList->end(), this);
    if (it != mConnectionList->end()) mConnectionList->erase(it);
  }
  if (started) {
    if (CPipe<XMLTree>* pipe = GetResultPipe()) pipe->Put(XMLTree());
    mSenderDone.Wait();
    // The sender's end posts the semaphore before it lets go of the sender mutex, a member
    // of this receiver: once it has let go, the receiver may go.
    { StMutexLocker released(mSenderMutex); }
  }
  ReleaseMemoryOfEndedClient();
  if (registered) {
    ConnectionAdmission::LogLine(log,
                                 "command receiver thread 0x%016lx stopped (%d threads still running)\n",
                                 (unsigned long)this,
                                 int(mService.Clients().CountQuorvalCommandReceivers()));
  }
  (void)logOpen;
}

void QuorvalCommandReceiver::ReadLoop() {
  mEndOfSession = false;
  while (!mEndOfSession) {
    try {
      std::string line;
      bool readOK = true;
      try {
        mConnection->ReadLine(line, 0, CNetConnection::CNetConnection::kMaxLine);
      } catch (const HierarchicalException& e) {
        if (!e.First().classCode || e.First().classCode != NetErrors::kClass) throw;
        TerminateConnection();
        readOK = false;
      }
      if (readOK) {
        try {
          if (XMLHelper::IsXMLStreamHeaderLine(line)) {
            XMLTree tree = ReceiveCommand(line);
            if (tree) {
              // What a large command used goes back to the system, not to this arena, once
              // its tree is gone (members go in reverse order: the tree first).
              struct Release {
                bool large;
                ~Release() {
                  if (large) CProcessServices::ReleaseFreedMemory();
                }
              } release{LargeCommand(line)};
              XMLTree command = std::move(tree);
              ProcessXMLCommand(command.get());
            }
          } else {
            TerminateConnection();
          }
        } catch (...) {
          const HierarchicalException e = HierarchicalException::FromCurrentException();
          if (!EndsSession(e)) throw;
          TerminateConnection();
        }
      }
    } catch (...) {
      ReportException();
    }
    // The local administrator left: the indexer stops, through the same gate as a "Quit" the
    // client would have sent itself.
    if (mQuitWithClient) {
      XMLTree document(XMLHelper::NewXML("1.0"));
      mxml_node_t* root = mxmlNewElement(document.get(), QP::quorvalAdmin);
      mxmlNewElement(root, QP::quit);
      mQuitWithClient = false;
      mEndOfSession = true;
      ProcessXMLCommand(root);
    }
  }
}

XMLTree QuorvalCommandReceiver::ReceiveCommand(const std::string& headerLine) {
  std::string refusedStart;
  try {
    return XMLHelper::ReceiveXMLFromConnection(*mConnection, kDocumentSeconds, headerLine,
                                               mReceiveDecompressor, kCommandLimits, nullptr,
                                               &refusedStart);
  } catch (const HierarchicalException& e) {
    if (e.FindLevel(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kTextTooLong)) {
      RefuseLongField(refusedStart);
      return XMLTree();
    }
    // A document over the bounds, or damaged: one line, and the session ends (the caller).
    int at = 0;
    if (e.FindLevel(XMLErrors::kClass, XMLErrors::kDocument, 0, 0, &at)) {
      ConnectionAdmission::LogRefusal(mPort.GetLog(),
                                   "refusing a document from client %s (%d): %s\n",
                                   PeerAddress().c_str(), int(e.GetLevel(at).when),
                                   e.GetLevel(at).name.c_str());
      CProcessServices::ReleaseFreedMemory();
    }
    throw;
  }
}

void QuorvalCommandReceiver::RefuseLongField(const std::string& start) {
  const RefusedCommand refused = RefusedCommand::FromStart(start);
  std::string names;
  for (const RefusedCommand::Command& command : refused.Commands())
    names += (names.empty() ? "" : ", ") + command.name;
  ConnectionAdmission::LogRefusal(mPort.GetLog(),
                                  "refusing %s from client %s: a field over %zu bytes (%s)\n",
                                  refused.Root().empty() ? "a document" : refused.Root().c_str(),
                                  PeerAddress().c_str(), kMaxCommandField, names.c_str());
  for (XMLTree& reply : refused.Replies()) PutReply(std::move(reply));
  CProcessServices::ReleaseFreedMemory();
}

void QuorvalCommandReceiver::ReleaseMemoryOfEndedClient() {
  // The allocator keeps what this thread's arena freed; hand it back, at most ten times a
  // second for the whole process (a flood of short connections must not spend its time here).
  CProcessServices::ReleaseFreedMemoryNowAndThen(100000);
}

bool QuorvalCommandReceiver::LargeCommand(const std::string& headerLine) {
  // The header's third field is the XML length.
  unsigned long long method = 0, body = 0, xml = 0;
  return std::sscanf(headerLine.c_str(), "QVXML/1 %llu %llu %llu", &method, &body, &xml) == 3 &&
         xml >= kLargeCommandBytes;
}

void QuorvalCommandReceiver::TerminateConnection() {
  if (PeerIsLocal()) {
    const StarterSettings::Source* source =
        mService.Starter().SearchSourceWithID(mService.IndexID());
    if (!source || !source->KeepRunning) mQuitWithClient = true;
  }
  if (!mQuitWithClient) mEndOfSession = true;
}

void QuorvalCommandReceiver::PutReply(XMLTree reply) {
  if (CPipe<XMLTree>* pipe = GetResultPipe()) pipe->Put(std::move(reply));
}

void QuorvalCommandReceiver::Queue(mxml_node_t* command, bool query) {
  mxmlRemove(command);
  IndexerAction::Action action;
  action.kind = query ? IndexerAction::Kind::kActionQuery : IndexerAction::Kind::kActionAdminCommand;
  action.sender = this;
  action.senderSerial = mSerial;
  action.tree.reset(command);
  action.priority = query ? 1 : 0;
  mPort.PutAction(std::move(action));  // a refused action frees its tree
}

void QuorvalCommandReceiver::ProcessXMLCommand(mxml_node_t* root) {
  if (!IsElement(root)) return;
  const std::string name = NameOf(root);
  if (name == QP::enableCompression) {
    std::string method;
    if (XMLHelper::GetString(root, QP::compressionMethod, method)) {
      if (method == QP::compressionBZip2) mCompressionMethod = 1;
      else if (method == QP::compressionZstd) mCompressionMethod = 2;
      else if (method == QP::compressionLZMA2) mCompressionMethod = 3;
    }
  } else if (name == QP::startTLS) {
    XMLTree reply(
        XMLHelper::AddBool(nullptr, QP::startingTLS, mService.Starter().TLS()));
    StMutexLocker writing(mWriteMutex);
    XMLHelper::SendXMLToConnection(*mConnection, kTLSReplySeconds, mCompressionMethod.load(),
                                   mOwnSendCompressor, std::move(reply));
  } else if (name == QP::enableBinaryDates) {
    mBinaryDates = true;
  } else if (name == QP::quorvalQuery) {
    ProcessQuery(root);
  } else if (name == QP::quorvalAdmin) {
    ProcessAdmin(root);
  }
}

void QuorvalCommandReceiver::ProcessQuery(mxml_node_t* root) {
  for (mxml_node_t* child = mxmlGetFirstChild(root); child;) {
    mxml_node_t* next = mxmlGetNextSibling(child);
    if (!IsElement(child)) {
      child = next;
      continue;
    }
    const std::string name = NameOf(child);
    const bool answeredHere = name == QP::abortSearch || name == QP::getSearchProgress;
    if (answeredHere && !mLoggedIn) {
      int32_t tag = 0;
      XMLHelper::GetInt(child, QP::tag, tag);
      XMLTree reply(mxmlNewElement(MXML_NO_PARENT, QP::quorvalQueryResult));
      mxml_node_t* login = XMLHelper::AddElement(reply.get(), QP::loginResult);
      XMLHelper::AddInt(login, QP::tag, tag);
      XMLHelper::AddBool(login, QP::loginResultLogged, false);
      XMLHelper::AddBool(login, QP::loginResultAdmin, false);
      XMLHelper::AddInt(login, QP::error, QP::kLoginRefused);
      PutReply(std::move(reply));
    } else if (name == QP::abortSearch) {
      int32_t tag = 0;
      XMLHelper::GetInt(child, QP::abortSearchTag, tag);
      mService.Search().AbortSearch(tag);
    } else if (name == QP::getSearchProgress) {
      int32_t tag = 0;
      XMLHelper::GetInt(child, QP::tag, tag);
      XMLTree reply(mxmlNewElement(MXML_NO_PARENT, QP::quorvalQueryResult));
      mxml_node_t* progress = XMLHelper::AddElement(reply.get(), QP::searchProgress);
      XMLHelper::AddInt(progress, QP::tag, tag);
      const SearchService& search = mService.Search();
      XMLHelper::AddInt(progress, QP::searchProgressAction, search.SearchProgressAction());
      XMLHelper::AddFloat(progress, QP::searchProgressValue, search.SearchProgressValue());
      PutReply(std::move(reply));
    } else {
      Queue(child, true);
    }
    child = next;
  }
}

void QuorvalCommandReceiver::ProcessAdmin(mxml_node_t* root) {
  auto resultReply = [](mxml_node_t* command, bool success, mxml_node_t*& result) {
    XMLTree reply(mxmlNewElement(MXML_NO_PARENT, QP::quorvalAdminResult));
    result = XMLHelper::AddElement(reply.get(), QP::result);
    int32_t tag = 0;
    if (XMLHelper::GetInt(command, QP::commandTag, tag)) XMLHelper::AddInt(result, QP::resultTag, tag);
    XMLHelper::AddBool(result, QP::resultSuccess, success);
    return reply;
  };
  for (mxml_node_t* child = mxmlGetFirstChild(root); child;) {
    mxml_node_t* next = mxmlGetNextSibling(child);
    if (!IsElement(child)) {
      child = next;
      continue;
    }
    mxml_node_t* result = nullptr;
    const std::string name = NameOf(child);
    if (!mAdmin) {
      PutReply(resultReply(child, false, result));
    } else if (name == QP::getIndexStatus) {
      XMLTree reply = resultReply(child, true, result);
      mxmlAdd(result, MXML_ADD_AFTER, MXML_ADD_TO_PARENT,
              mService.Host().CopyStatusNode().release());
      PutReply(std::move(reply));
      Queue(child, false);
    } else if (name == QP::getSettings) {
      XMLTree reply = resultReply(child, true, result);
      // Answered here: the command leaves the document it belongs to (mxmlDelete detaches
      // it), as a queued one leaves it for its action.
      mxmlDelete(child);
      mxmlAdd(result, MXML_ADD_AFTER, MXML_ADD_TO_PARENT,
              mService.Host().CopySettingsNode().release());
      PutReply(std::move(reply));
    } else if (name == QP::setSettings) {
      mService.Host().ReplaceSettingsNodeByCopy(child);
      Queue(child, false);
    } else {
      Queue(child, false);
    }
    child = next;
  }
}
