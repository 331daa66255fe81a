// CrawlerResultReceiver: the thread that reads what the crawler sends back.
//
// One per crawler link, made with the CrawlerCommandSender; it reads the connection the
// sender owns (and never deletes it). Every element child of a "CrawlerResult" document
// becomes one kActionCrawlerResult action (priority 2) in the indexer's action pipe, in the
// order received; when the stream breaks it posts exactly one kActionCrawlerExited and ends.
// Nothing is thrown: failures go to the indexer's exception pipe with ("CRRe", 100, 1).
#pragma once

#include "bedrock/CDataCompressor.h"
#include "bedrock/CThread.h"

typedef struct _mxml_node_s mxml_node_t;
class CMutex;
class CNetConnection;
class IndexerPort;

class CrawlerResultReceiver : public CThread {
public:
  // Stores itself in `slot` (guarded by `slotMutex`); does not start.
  CrawlerResultReceiver(CThread** slot, CMutex* slotMutex, IndexerPort& port,
                        CNetConnection* connection);
  ~CrawlerResultReceiver() override;

  // One action per element child of a "CrawlerResult" root, detached from it; any other
  // root is left alone. Does not free the root.
  void ProcessXMLResult(mxml_node_t* root);

  // Failures in a row that are not a broken stream, after which the stream counts as broken.
  static constexpr int kMaxConsecutiveFailures = 5;

protected:
  void Run() override;

private:
  // Reports the current exception; true when the stream is to be given up.
  bool ReportFailure();

  IndexerPort& mPort;
  CNetConnection* mConnection;
  CDataCompressor mDecompressor;
  int mConsecutiveFailures = 0;
};
