// CrawlerResultSender: the thread that writes the crawler's result documents to the indexer.
// It takes results from the crawler's result pipe, answers the greeting when the receiver
// says so, and sends every document in order; results put before a connection exists are
// kept in a backlog and sent right after the greeting answer. "CrawlerResult" documents that
// are already waiting in the pipe go out as one document (children in order), which spares
// the per-document framing and write; a result that is alone is sent at once, never held back
// in the hope of company.
//
// Made with new by Crawler::Run and started once; deletes itself when Run returns (CThread).
// It only borrows the receiver's connection and never closes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "bedrock/CDataCompressor.h"
#include "bedrock/CThread.h"
#include "quorvalopen/XMLTree.h"

typedef struct _mxml_node_s mxml_node_t;
class CMutex;
class CNetConnection;
class Crawler;

class CrawlerResultSender : public CThread {
public:
  // An item of the crawler's result pipe; the item owns the document `root`.
  struct Result {
    enum : int32_t { kConnectionKnown = 0, kGreeted = 1, kDocument = 2, kStop = 3 };
    int32_t kind = kDocument;
    XMLTree root;
  };

  // Stores the new object in *externalRef, which `refMutex` guards.
  CrawlerResultSender(CrawlerResultSender** externalRef, CMutex* refMutex, Crawler* crawler);
  ~CrawlerResultSender() override;

protected:
  void Run() override;

private:
  // Handles one result; the caller frees its root afterwards. Returns false on kStop.
  bool Handle(Result& result);
  void SendDocument(XMLTree root);
  // Moves the children of the "CrawlerResult" documents already queued behind `result` into
  // its root, up to kMaxGatheredChildren children or about kMaxGatheredBytes of text. The
  // first queued result that cannot join (another kind, another root name) is kept in mHeld
  // and handled next. Never waits for the pipe.
  void GatherQueued(Result& result);

  static constexpr size_t kMaxGatheredChildren = 256;
  static constexpr size_t kMaxGatheredBytes = 256 * 1024;

  Crawler* mCrawler;
  CNetConnection* mConnection = nullptr;
  std::vector<XMLTree> mBacklog;
  std::optional<Result> mHeld;  // taken from the pipe while gathering, not yet handled
  CDataCompressor mCompressor;
};
