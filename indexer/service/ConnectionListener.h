// ConnectionListener: a listener thread for a TCP server. It binds a port of a range, accepts
// one peer after another, refuses peers that are not local (unless remote peers are allowed),
// hands each accepted connection to a per-connection thread made by the subclass, which
// checks the one-line greeting on its own thread and answers it with the answer line and
// "major.minor\n" in one write: accepting never waits for a peer. Connections per peer
// address and in all are bounded (ConnectionAdmission), and its per-connection log lines
// rate-limited.
//
// Ownership: made with new by its owner, which passes the address of its slot and the mutex
// guarding it; the constructor binds the port and stores itself in the slot; the owner sets the
// log and starts the thread; when Run returns, CThread clears the slot under that mutex and
// deletes the listener. The connection-thread list and its mutex are shared with every
// per-connection thread and outlive the listener: they are never freed (a per-connection thread
// may still be running when the listener is gone).
//
// Threads: Run on the listener thread; SetAcceptRemoteConnections and Abort on the owner's
// thread while it holds the slot mutex; LockAndCheckConnectionThread and
// GetConnectionThreadList from any thread. A local peer is one on this machine that belongs to
// the same Unix user as this process: another account's loopback peer counts as remote.
//
// Throws: the constructor throws the "NetC" level of a failed listen.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "service/ConnectionAdmission.h"
#include "bedrock/CMutex.h"
#include "bedrock/CThread.h"
#include "bedrock/StMutexLocker.h"

class CLogFile;
class CNetConnection;
class HierarchicalException;
class IndexerPort;

class ConnectionListener : public CThread {
public:
  // `port` takes the exceptions of the accept loop; it must outlive the listener.
  ConnectionListener(ConnectionListener** externalRef, CMutex* mutex, IndexerPort& port,
                     uint16_t firstPort,
                     uint16_t lastPort, bool acceptRemote, bool stopAfterFirst,
                     const char* greeting, const char* answer, int16_t major, int16_t minor);
  ~ConnectionListener() override;

  // Switches between local-only and remote acceptance. While the thread waits in accept the
  // socket is bound again on the same port (a taken port is retried for up to 15 s); otherwise
  // only the peer filter follows. Throws the "NetC" level of a re-listen that failed; the
  // listener thread then ends. The caller holds the owner's slot mutex.
  virtual void SetAcceptRemoteConnections(bool acceptRemote);
  virtual void SetStopAfterFirstConnection(bool stopAfterFirst) { mStopAfterFirst = stopAfterFirst; }
  // Before Start only.
  virtual void SetLog(CLogFile* log) { mLog = log; }
  // Network-service publication is not supported on this platform; the names are kept.
  virtual void SetServiceNameAndType(const char* name, const char* type, const char* domain);
  // Reads the greeting (10 s for the whole line, 256 bytes), answers it. Never throws.
  virtual bool Handshake(CNetConnection* connection);
  // Makes the thread that serves an accepted connection (which it then owns).
  virtual CThread* ProcessConnection(std::vector<CThread*>* list, CMutex* listMutex,
                                     CNetConnection* connection) = 0;
  // Called by the accept loop for every peer within the connection bounds, before any
  // greeting. A subclass whose thread greets the peer itself (ticket->Greet, its first step)
  // gives it the ticket and returns it at once; the default greets here, on the listener
  // thread, and calls ProcessConnection. Null: the handshake failed (the caller drops the
  // connection).
  virtual CThread* ProcessAdmittedConnection(std::vector<CThread*>* list, CMutex* listMutex,
                                             CNetConnection* connection,
                                             std::unique_ptr<ConnectionAdmission::Ticket> ticket);
  // Makes a blocked accept fail so that the thread ends; does not wait.
  virtual void Abort();
  // Locks the list mutex into `locker` and returns the list.
  virtual std::vector<CThread*>* GetConnectionThreadList(StMutexLocker& locker);
  // True (the list mutex left locked in `locker`) when `thread` is still in the list; false
  // with the locker released otherwise.
  virtual bool LockAndCheckConnectionThread(StMutexLocker& locker, CThread* thread);

  uint16_t GetPort() const { return mPort.load(); }
  bool AcceptsRemoteConnections() const { return mAcceptRemote.load(); }

protected:
  void Run() override;
  CLogFile* Log() const;

private:
  bool IsLocalPeer(CNetConnection* connection, const std::string& host) const;
  // Handles a failed accept; true when the loop goes on.
  bool AcceptFailed(const HierarchicalException& e);
  void DropConnection(CNetConnection*& connection);

  CMutex mListeningMutex;
  CNetConnection* mListening = nullptr;
  uint16_t mFirstPort;
  uint16_t mLastPort;
  std::atomic<uint16_t> mPort{0};
  std::string mGreeting;
  std::string mAnswer;
  int16_t mMajor;
  int16_t mMinor;
  IndexerPort& mIndexerPort;
  std::atomic<bool> mStop{false};
  CLogFile* mLog = nullptr;
  std::atomic<bool> mAcceptRemote;
  std::atomic<bool> mStopAfterFirst;
  std::atomic<bool> mWaitingInAccept{false};
  std::atomic<bool> mRelistenRequest{false};
  std::atomic<bool> mParked{false};
  std::atomic<bool> mRelistenDone{false};
  std::atomic<bool> mRelistenFailed{false};
  std::atomic<bool> mExiting{false};
  std::string mServiceName;
  std::string mServiceType;
  std::string mServiceDomain;
  CMutex* mConnectionListMutex;
  std::vector<CThread*>* mConnectionList;
  std::shared_ptr<ConnectionAdmission> mAdmission;
};
