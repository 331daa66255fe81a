// QuorvalResultSender: the thread that writes every reply of one client. Replies are trees
// whose root is the reply root; whoever puts one into the result pipe gives it up, the sender
// frees it once sent. A null tree is the end marker: the thread ends, and trees still queued
// behind it are freed unsent.
//
// Made and started by its QuorvalCommandReceiver, whose sender field is its external
// reference; CThread clears that field, deletes the sender and posts the receiver's end
// semaphore when Run returns. Threads: the result pipe is safe for any thread; the rest is the
// sender thread's.
#pragma once

#include "bedrock/CDataCompressor.h"
#include "bedrock/CThread.h"
#include "common/CPipe.h"
#include "quorvalopen/XMLTree.h"

typedef struct _mxml_node_s mxml_node_t;
class CMutex;
class CNetConnection;
class CSemaphore;
class IndexerPort;
class QuorvalCommandReceiver;

class QuorvalResultSender : public CThread {
public:
  QuorvalResultSender(CThreadSlot externalRef, CMutex* mutex, CSemaphore* done,
                      IndexerPort& port, QuorvalCommandReceiver* receiver,
                      CNetConnection* connection);
  ~QuorvalResultSender() override;

  CPipe<XMLTree>* GetResultPipe() { return &mResultPipe; }

protected:
  void Run() override;

private:
  IndexerPort& mPort;
  QuorvalCommandReceiver* mReceiver;
  CNetConnection* mConnection;
  CPipe<XMLTree> mResultPipe{-1};
  bool mStop = false;
  bool mNetworkFailureReported = false;
  CDataCompressor mCompressor;
};
