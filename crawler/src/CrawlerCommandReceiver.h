// CrawlerCommandReceiver: the thread that owns the crawler's one connection: it listens on the
// crawler's loopback port, accepts its indexer (a local peer of this Unix user), checks the
// greeting, reads the command documents and hands each command element to the crawler thread
// through the command pipe. When the connection ends it stops the sender, closes the
// connection and queues the quit command.
//
// Made with new by Crawler::Run and started once; deletes itself when Run returns (CThread).
// Its connection is read only by this thread; the sender borrows it for writing, under
// Crawler::mCommandReceiverMutex, until it posts SenderStopped.
#pragma once

#include <cstdint>
#include <string_view>

#include "bedrock/CDataCompressor.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/CThread.h"
#include "common/CPipe.h"
#include "quorvalopen/XMLTree.h"

typedef struct _mxml_node_s mxml_node_t;
class CMutex;
class CNetConnection;
class Crawler;

class CrawlerCommandReceiver : public CThread {
public:
  // An item of the crawler's command pipe; the item owns `element` until it is executed.
  struct Command {
    enum : int32_t { kProtocolCommand = 0, kConnectionEnded = 1, kQuit = 2 };
    int32_t kind = kProtocolCommand;
    XMLTree element;  // kProtocolCommand: the command, detached from its document
  };

  // Stores the new object in *externalRef, which `refMutex` guards.
  CrawlerCommandReceiver(CrawlerCommandReceiver** externalRef, CMutex* refMutex,
                         Crawler* crawler);
  ~CrawlerCommandReceiver() override;

  // The accepted connection, null before and after; read by the sender under the
  // crawler's mCommandReceiverMutex.
  CNetConnection* GetConnection() const { return mConnection; }
  // Posted by the sender once it will no longer touch the connection.
  CSemaphore& SenderStopped() { return mSenderStopped; }

  // True for the peer addresses the crawler serves: "localhost", "127.0.0.1", "::1" and
  // "::ffff:127.0.0.1", compared exactly.
  static bool IsLocalPeerAddress(std::string_view address);

  // Queues one {kind 0} command per element child of a "CrawlerCommand" root, in document
  // order, detaching each from the document; any other root is ignored. The caller still
  // owns (and frees) the root.
  static void ProcessXMLCommand(mxml_node_t* root, CPipe<Command>& commandPipe);

protected:
  void Run() override;

private:
  bool AcceptLocalPeer();
  void Exchange();
  void EndConnection();

  Crawler* mCrawler;
  CNetConnection* mListener = nullptr;
  CNetConnection* mConnection = nullptr;
  bool mGreeted = false;
  bool mEnded = false;
  CSemaphore mSenderStopped;
  CDataCompressor mDecompressor;
};
