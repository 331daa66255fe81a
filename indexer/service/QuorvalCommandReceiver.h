// QuorvalCommandReceiver: the thread that reads one client's XML documents. It answers the
// connection commands and the few commands that must not wait for the indexer thread, refuses
// admin commands from clients without admin rights, and turns every other query or admin
// command into an action of the indexer's action pipe. Its QuorvalResultSender writes the
// replies.
//
// Ownership: made by QuorvalListener for an accepted connection, which it owns from then on;
// it joins the listener's connection-thread list when constructed and leaves it when its
// session ends; CThread deletes it when Run returns, under the list mutex, so a thread found in
// the list by ConnectionListener::LockAndCheckConnectionThread stays valid while the caller
// holds that mutex.
//
// Threads: Run and ProcessXMLCommand on the receiver thread. The compression method and the
// binary-dates flag are written here and read by the sender and indexer threads; the
// logged-in and admin flags and the challenge key are written by the indexer thread only. All
// flags are atomic; the challenge key is the indexer thread's.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "service/ConnectionAdmission.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/CThread.h"
#include "common/CPipe.h"
#include "quorvalopen/XMLTree.h"

typedef struct _mxml_node_s mxml_node_t;
class CNetConnection;
class IndexerPort;
class QueryService;
class QuorvalResultSender;
namespace IndexerAction {
struct Action;
}

class QuorvalCommandReceiver : public CThread {
public:
  // With a ticket, the receiver's first step is its client's greeting (ticket->Greet): a
  // client that fails it is dropped without ever being registered, and the receiver joins
  // the connection-thread list only once greeted, with its sender running; the ticket's
  // place in the listener's connection bounds is given back when the receiver goes.
  QuorvalCommandReceiver(std::vector<CThread*>* list, CMutex* listMutex, IndexerPort& port,
                         QueryService& service, CNetConnection* connection,
                         std::unique_ptr<ConnectionAdmission::Ticket> ticket = nullptr);
  ~QuorvalCommandReceiver() override;

  // Handles one document's root (owned by the caller; command elements moved into actions
  // are taken out of it). Throws the "NetC" level of a failed "StartingTLS" write and the
  // ("thre", 5, 15) of an aborted pipe.
  void ProcessXMLCommand(mxml_node_t* root);
  // The sender's result pipe; null once the sender has ended. Callers other than this thread
  // hold the connection-thread list mutex (LockAndCheckConnectionThread).
  CPipe<XMLTree>* GetResultPipe();
  // Applies the end-of-session rule (a local client whose index does not keep running quits
  // the indexer when it leaves).
  void TerminateConnection();

  // Unique for the life of the process (never reused, unlike the object's address).
  uint64_t Serial() const { return mSerial; }
  int32_t CompressionMethod() const { return mCompressionMethod.load(); }
  bool BinaryDates() const { return mBinaryDates.load(); }
  bool LoggedIn() const { return mLoggedIn.load(); }
  bool Admin() const { return mAdmin.load(); }
  // Indexer thread (login).
  void SetLoggedIn(bool loggedIn) { mLoggedIn = loggedIn; }
  void SetAdmin(bool admin) { mAdmin = admin; }
  std::string& ChallengeKey() { return mChallengeKey; }
  // Whether the peer is on this machine and of this process's Unix user.
  bool PeerIsLocal() const;
  // The peer's address ("127.0.0.1"); "" when it cannot be read. Callers other than this
  // thread hold the connection-thread list mutex, as for GetResultPipe.
  std::string PeerAddress() const;
  // Receiver objects alive in this process (for tests that must outlive every client).
  static int LiveCount() { return sLiveCount.load(); }
  // Held around every document written on the connection, so documents never interleave.
  CMutex& WriteMutex() { return mWriteMutex; }

protected:
  void Run() override;

private:
  void PutReply(XMLTree reply);
  void Queue(mxml_node_t* command, bool query);
  void ProcessQuery(mxml_node_t* root);
  void ProcessAdmin(mxml_node_t* root);
  void ReportException();
  void ReadLoop();

  std::vector<CThread*>* mConnectionList;
  CMutex* mConnectionListMutex;
  QuorvalResultSender* mResultSender = nullptr;
  CMutex mSenderMutex;
  CSemaphore mSenderDone;
  IndexerPort& mPort;
  QueryService& mService;
  CNetConnection* mConnection;
  bool mEndOfSession = false;
  std::atomic<int32_t> mCompressionMethod{0};
  std::atomic<bool> mLoggedIn{false};
  std::atomic<bool> mAdmin{false};
  bool mQuitWithClient = false;
  CDataCompressor mReceiveDecompressor;
  CDataCompressor mOwnSendCompressor;  // for the one document written here
  std::string mChallengeKey;
  std::atomic<bool> mBinaryDates{false};
  // Reads the document a header announced under the limits of a client command; logs a
  // refused one. A document with a field over the bound is answered as refused and gives an
  // empty tree (the session goes on). Throws as XMLHelper::ReceiveXMLFromConnection.
  XMLTree ReceiveCommand(const std::string& headerLine);
  // A document refused for a field over the bound: one log line, and the replies its
  // commands' clients wait for (read from the document's first bytes, `start`).
  void RefuseLongField(const std::string& start);
  static bool LargeCommand(const std::string& headerLine);
  static void ReleaseMemoryOfEndedClient();
  void JoinConnectionList();

  CMutex mWriteMutex;
  std::unique_ptr<ConnectionAdmission::Ticket> mTicket;
  const uint64_t mSerial;
  static std::atomic<uint64_t> sNextSerial;
  static std::atomic<int> sLiveCount;
};
