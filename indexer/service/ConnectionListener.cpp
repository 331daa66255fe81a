/*
 * Runs an accept loop on its own thread: a peer passes the local-peer filter, then the admission
 * bounds, and goes with its ticket to ProcessAdmittedConnection, whose thread owns the connection
 * from then on. mListeningMutex guards the socket pointer, but accept blocks outside it, so that
 * other threads can still reach the socket. Changing the remote setting during an accept is a
 * handover through atomic flags: the caller closes the socket, the loop parks in AcceptFailed, the
 * caller listens again on the same port, and the loop resumes or ends.
 */
#include "service/ConnectionListener.h"

#include <chrono>

#include "core/IndexerPort.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CNetConnection.h"
#include "toolbelt/ErrorClasses.h"

namespace {
constexpr int kBacklog = 5;
constexpr int kHandshakeSeconds = 10;
constexpr double kPollSeconds = 0.1;
constexpr auto kRelistenRetry = std::chrono::seconds(15);
}  // namespace

// The whole reply is built once: the answer "OK" with version 2 and 1 becomes "OK\n2.1\n".
// mAdmission is built from mGreeting and mAnswer, so those two must stay declared before it in the
// class.
ConnectionListener::ConnectionListener(ConnectionListener** externalRef, CMutex* mutex,
                                       IndexerPort& port, uint16_t firstPort,
                                       uint16_t lastPort, bool acceptRemote,
                                       bool stopAfterFirst, const char* greeting,
                                       const char* answer, int16_t major, int16_t minor)
    // The slot holds the most derived type's pointer at the same address (single inheritance).
    : CThread(externalRef, mutex),
      mFirstPort(firstPort),
      mLastPort(lastPort),
      mGreeting(greeting ? greeting : ""),
      mAnswer(std::string(answer ? answer : "") + "\n"),
      mMajor(major),
      mMinor(minor),
      mIndexerPort(port),
      mAcceptRemote(acceptRemote),
      mStopAfterFirst(stopAfterFirst),
      mConnectionListMutex(new CMutex(true)),
      mConnectionList(new std::vector<CThread*>()),
      mAdmission(std::make_shared<ConnectionAdmission>(
          mGreeting, mAnswer + std::to_string(int(major)) + "." + std::to_string(int(minor)) + "\n")) {
  mListening = new CNetConnection();
  try {
    // Keeps the port that was really bound: a later re-listen asks for exactly this one, not for
    // the range.
    mPort = mListening->Listen(acceptRemote, firstPort, lastPort, kBacklog);
  } catch (...) {
    // When a constructor throws, the destructor of its class does not run, so the socket object is
    // freed here.
    delete mListening;
    mListening = nullptr;
    throw;
  }
  if (externalRef) *externalRef = this;
}

ConnectionListener::~ConnectionListener() {
  StMutexLocker lock(mListeningMutex);
  delete mListening;
  mListening = nullptr;
  // The connection-thread list and its mutex stay: per-connection threads still use them.
}

CLogFile* ConnectionListener::Log() const { return mLog && mLog->IsOpen() ? mLog : nullptr; }

bool ConnectionListener::IsLocalPeer(CNetConnection* connection, const std::string& host) const {
  // Same-user check: login type "no login needed" must not open one account's index to
  // another account of the same machine.
  return CNetConnection::IsLocalAddress(host) && connection->IsPeerSameUser();
}

// Takes the pointer by reference and clears it, so that a second call, such as one from the
// handler at the end of the loop body, does nothing. A failing Close is ignored because the object
// must be deleted all the same.
void ConnectionListener::DropConnection(CNetConnection*& connection) {
  if (!connection) return;
  try {
    connection->Close();
  } catch (...) {
  }
  delete connection;
  connection = nullptr;
}

// Trouble with one peer is logged, its connection dropped, and the loop goes on. What escapes the
// inner handler reaches the outer one, which reports it to the indexer port.
void ConnectionListener::Run() {
  mStop = false;
  try {
    while (!mStop) {
      CNetConnection* connection = nullptr;
      try {
        ConnectionAdmission::LogLine(Log(), "waiting connection on port %u...\n", unsigned(mPort));
        CNetConnection* listening = nullptr;
        {
          // Held just for the copy: Abort takes the same mutex, so holding it across accept would
          // block the call that has to interrupt that accept.
          StMutexLocker lock(mListeningMutex);
          listening = mListening;
        }
        if (!listening) break;
        // While this is set, SetAcceptRemoteConnections has to close the socket and bind it again;
        // otherwise it changes the filter alone.
        mWaitingInAccept = true;
        try {
          connection = listening->Accept(0);
        } catch (...) {
          mWaitingInAccept = false;
          if (!AcceptFailed(HierarchicalException::FromCurrentException())) break;
          continue;
        }
        mWaitingInAccept = false;
        if (!connection) continue;
        uint16_t peerPort = 0;
        const std::string host = connection->GetPeerAddress(&peerPort);
        if (!mAcceptRemote && !IsLocalPeer(connection, host)) {
          ConnectionAdmission::LogRefusal(Log(), "refusing remote connection from %s\n", host.c_str());
          DropConnection(connection);
          continue;
        }
        // The ticket holds the peer's place from here on; destroying it, on whatever path, frees
        // the place.
        std::unique_ptr<ConnectionAdmission::Ticket> ticket = mAdmission->Admit(host);
        if (!ticket) {
          ConnectionAdmission::LogRefusal(
              Log(), "refusing connection from %s: too many connections (%zu from it, %zu in all)\n",
              host.c_str(), mAdmission->CountOf(host), mAdmission->Count());
          DropConnection(connection);
          continue;
        }
        ConnectionAdmission::LogLine(Log(), "...client talking from host %s port %u...\n",
                                     host.c_str(), unsigned(peerPort));
        if (mStopAfterFirst) {
          // The socket is closed before the greeting, so the loop ends after this pass even when
          // the handshake fails.
          mStop = true;
          StMutexLocker lock(mListeningMutex);
          mListening->Close();
          delete mListening;
          mListening = nullptr;
        }
        // The greeting is the new thread's first step: accepting goes on at once.
        CThread* thread = ProcessAdmittedConnection(mConnectionList, mConnectionListMutex,
                                                    connection, std::move(ticket));
        if (!thread) {
          ConnectionAdmission::LogLine(Log(), "...bad handshake\n");
          DropConnection(connection);
          continue;
        }
        connection = nullptr;  // the thread owns it now
        try {
          thread->Start();
        } catch (...) {
          // The thread never ran: deleting it closes the connection and takes it out of
          // the connection-thread list.
          StMutexLocker lock(mConnectionListMutex);
          // The list mutex is re-entrant, so a destructor that locks it again on this thread does
          // not block. `connection` is already null here, so the outer handler does not delete it
          // a second time.
          delete thread;
          throw;
        }
      } catch (...) {
        ConnectionAdmission::LogRefusal(Log(), "...error on port %u\n", unsigned(mPort));
        DropConnection(connection);
      }
    }
    // Set before the socket goes, so that a caller polling in SetAcceptRemoteConnections stops
    // waiting for a park that will not come.
    mExiting = true;
    StMutexLocker lock(mListeningMutex);
    if (mListening) mListening->Close();
    delete mListening;
    mListening = nullptr;
  } catch (...) {
    mExiting = true;
    try {
      HierarchicalException e = HierarchicalException::FromCurrentException();
      e.AddLevel(ThreadReportErrors::kConnectionListener, ThreadReportErrors::kReported, ThreadReportErrors::kInRun, 0);
      mIndexerPort.PutException(new HierarchicalException(e));
    } catch (...) {
    }
  }
  mExiting = true;
}

// An error that is not of the network class lets the loop go on. A network error caused by a
// re-listen parks this thread until the other side is done, and the remaining network errors stop
// the listener.
bool ConnectionListener::AcceptFailed(const HierarchicalException& e) {
  const HierarchicalException::Level& first = e.First();
  if (CLogFile* log = Log()) {
    const uint32_t c = first.classCode;
    // The class code holds four characters, highest byte first: 0x4E657443 is printed as NetC.
    log->TimedLog("...error while waiting connection on port %u: %c%c%c%c %d in %d (%d)\n",
                  unsigned(mPort), char(c >> 24), char(c >> 16), char(c >> 8), char(c),
                  int(first.what), int(first.when), int(first.err));
  }
  if (first.classCode != NetErrors::kClass) {
    if (CLogFile* log = Log()) log->TimedLog("...error on port %u\n", unsigned(mPort));
    return true;
  }
  // A re-listen closed the socket under accept (what 7), or just before the next accept
  // started on it (what 8, not open).
  if (mRelistenRequest && ((first.what == 7 && (first.when == 3 || first.when == 7)) ||
                           first.what == 8)) {
    // Tells the other thread that this one has left the socket, which may now be bound again. The
    // wait ends on success or on failure, so both must be signalled.
    mParked = true;
    while (!mRelistenDone && !mRelistenFailed) CThread::Sleep(kPollSeconds);
    const bool failed = mRelistenFailed;
    mRelistenDone = false;
    mRelistenRequest = false;
    mParked = false;
    if (!failed) return true;
  }
  mStop = true;
  return false;
}

void ConnectionListener::SetAcceptRemoteConnections(bool acceptRemote) {
  if (acceptRemote == mAcceptRemote) return;
  mAcceptRemote = acceptRemote;
  if (!mWaitingInAccept) return;
  CNetConnection* listening = nullptr;
  {
    StMutexLocker lock(mListeningMutex);
    listening = mListening;
  }
  if (!listening) return;
  // Must be set before Close: the accept that fails because of the Close looks for this flag, and
  // without it would end the listener.
  mRelistenRequest = true;
  listening->Close();
  while (!mParked && !mExiting) CThread::Sleep(kPollSeconds);
  // The listener thread ended instead of parking, so there is no one to wake and the request is
  // withdrawn.
  if (!mParked) {
    mRelistenRequest = false;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kRelistenRetry;
  for (;;) {
    try {
      mPort = listening->Listen(acceptRemote, mPort, mPort, kBacklog);
      break;
    } catch (const HierarchicalException& e) {
      const auto& first = e.First();
      // A refused listen is tried again every 10 ms until the 15 s are over; a different error
      // gives up at once.
      if (first.classCode == NetErrors::kClass && first.what == NetErrors::kRefused && first.when == NetErrors::kListen &&
          std::chrono::steady_clock::now() < deadline) {
        CThread::Sleep(0.01);
        continue;
      }
      // The parked thread must not wait for ever: it ends as after any network error.
      mRelistenFailed = true;
      throw;
    }
  }
  // Comes last, because the parked thread goes back to accept on this socket as soon as it sees
  // the flag.
  mRelistenDone = true;
}

void ConnectionListener::SetServiceNameAndType(const char* name, const char* type,
                                               const char* domain) {
  mServiceName = name ? name : "";
  mServiceType = type ? type : "";
  mServiceDomain = domain ? domain : "";
}

bool ConnectionListener::Handshake(CNetConnection* connection) {
  return connection && mAdmission->Greet(*connection, kHandshakeSeconds * 1000);
}

CThread* ConnectionListener::ProcessAdmittedConnection(
    std::vector<CThread*>* list, CMutex* listMutex, CNetConnection* connection,
    std::unique_ptr<ConnectionAdmission::Ticket> ticket) {
  // A subclass whose thread does not greet by itself: greet here, then hand over.
  (void)ticket;
  if (!Handshake(connection)) return nullptr;
  ConnectionAdmission::LogLine(Log(), "...client connected\n");
  return ProcessConnection(list, listMutex, connection);
}

void ConnectionListener::Abort() {
  StMutexLocker lock(mListeningMutex);
  if (mListening) mListening->Interrupt(this);
}

std::vector<CThread*>* ConnectionListener::GetConnectionThreadList(StMutexLocker& locker) {
  locker.SetMutex(mConnectionListMutex);
  return mConnectionList;
}

// Compares pointers without following `thread`, so it may be called with one that is already
// deleted. After true, the caller may use the thread as long as `locker` holds the mutex.
bool ConnectionListener::LockAndCheckConnectionThread(StMutexLocker& locker, CThread* thread) {
  locker.SetMutex(mConnectionListMutex);
  for (CThread* candidate : *mConnectionList) {
    if (candidate == thread) return true;
  }
  locker.SetMutex(nullptr);
  return false;
}
