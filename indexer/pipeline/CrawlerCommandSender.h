// CrawlerCommandSender: the thread that writes the indexer's commands to its crawler.
//
// One per crawler link, made by CrawlerLink::StartCrawlerAndCrawlerThreads after the
// handshake. It owns the connection: at its end it interrupts the CrawlerResultReceiver still
// reading it (the receiver's slot tells), waits until the receiver has gone, closes the
// connection and deletes it. Commands arrive only through the link's command pipe; the
// thread ends when that pipe is aborted (or on a stop record). Failures are reported into the
// indexer's exception pipe with the level ("CCSn", 100, 1); nothing is thrown.
#pragma once

#include <cstdint>

#include "bedrock/CDataCompressor.h"
#include "bedrock/CThread.h"
#include "common/CPipe.h"
#include "quorvalopen/XMLTree.h"

class CMutex;
class CNetConnection;
class IndexerPort;

class CrawlerCommandSender : public CThread {
public:
  // One record of the crawler command pipe; the element has no parent.
  struct Command {
    uint32_t code = kSend;
    XMLTree element;
  };
  static constexpr uint32_t kSend = 0x01000000;
  static constexpr uint32_t kSendAndStop = 0x01000001;

  // Stores itself in `slot` (guarded by `slotMutex`); does not start. Takes `connection`.
  // Reads `pipe`; the receiver's slot and mutex say whether the receiver still reads.
  CrawlerCommandSender(CThread** slot, CMutex* slotMutex, IndexerPort& port, CPipe<Command>& pipe,
                       CThread** receiverSlot, CMutex* receiverMutex, CNetConnection* connection);
  ~CrawlerCommandSender() override;

protected:
  void Run() override;

private:
  void Report(const char* what);
  void EndOfLink();

  IndexerPort& mPort;
  CPipe<Command>& mPipe;
  CThread** mReceiverSlot;
  CMutex* mReceiverMutex;
  CNetConnection* mConnection;
  CDataCompressor mCompressor;
};
