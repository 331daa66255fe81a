// The crawler result receiver: stream header lines, "CrawlerResult" documents, actions.
#include "pipeline/CrawlerResultReceiver.h"

#include <cstring>

#include <mxml.h>

#include "core/IndexerPort.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/StMutexLocker.h"
#include "common/CrawlerProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"

namespace {
// Runs a loop on its own thread that turns the crawler's byte stream into indexer actions. Each
// pass reads a header line, receives the document it announces and hands the root to
// ProcessXMLResult, which detaches the element children and posts them one by one. A network error
// or a line that is no stream header ends the loop without a report; other failures go through
// ReportFailure, which counts them until a pass succeeds. However the loop ends, Run posts the
// exit action last.
constexpr int kReceiveTimeoutSeconds = 10;

// The stream is broken: the connection failed, or the document could not be taken.
bool IsBrokenStream(const HierarchicalException& e) {
  // A network level counts wherever it stands in the exception, but an XML error only with the
  // document code; other XML errors are reported and the loop goes on.
  return e.FindLevel(NetErrors::kClass) || e.FindLevel(XMLErrors::kClass, XMLErrors::kDocument);
}
}  // namespace

CrawlerResultReceiver::CrawlerResultReceiver(CThread** slot, CMutex* slotMutex,
                                             IndexerPort& port, CNetConnection* connection)
    : CThread(slot, slotMutex), mPort(port), mConnection(connection) {
  SetName("CrawlerReceiver");
  // Without a slot the mutex is not touched, so both may be null together.
  if (slot) {
    StMutexLocker lock(*slotMutex);
    *slot = this;
  }
}

CrawlerResultReceiver::~CrawlerResultReceiver() = default;

void CrawlerResultReceiver::ProcessXMLResult(mxml_node_t* root) {
  if (!root || mxmlGetType(root) != MXML_ELEMENT) return;
  const char* name = mxmlGetElement(root);
  if (!name || std::strcmp(name, CrawlerProtocol::crawlerResult) != 0) return;
  mxml_node_t* child = mxmlGetFirstChild(root);
  while (child) {
    // Taken before mxmlRemove, which clears the child's sibling links.
    mxml_node_t* next = mxmlGetNextSibling(child);
    if (mxmlGetType(child) == MXML_ELEMENT) {
      // Detached first, because the action's tree becomes the owner; still attached, the child
      // would be freed again with the root.
      mxmlRemove(child);
      IndexerAction::Action action;
      action.kind = IndexerAction::Kind::kActionCrawlerResult;
      action.tree.reset(child);
      action.priority = 2;
      mPort.PutAction(std::move(action));  // a refused action frees its tree
    }
    child = next;
  }
}

// A crawler that keeps failing in the same unrecognised way would otherwise flood the
// exception pipe (and stop the indexer); a few failures in a row end the link instead,
// which relaunches the crawler.
bool CrawlerResultReceiver::ReportFailure() {
  // Reads the exception in flight, so this may only be called from inside a catch block.
  HierarchicalException e = HierarchicalException::FromCurrentException();
  e.AddLevel(ThreadReportErrors::kCrawlerResultReceiver, ThreadReportErrors::kReported, ThreadReportErrors::kInRun, 0);
  mPort.PutException(new HierarchicalException(e));
  // Counts before comparing: failures one to four return false, the fifth returns true.
  return ++mConsecutiveFailures >= kMaxConsecutiveFailures;
}

void CrawlerResultReceiver::Run() {
  try {
    for (;;) {
      std::string line;
      try {
        mConnection->ReadLine(line, 0, CNetConnection::CNetConnection::kMaxLine);
      } catch (const HierarchicalException& e) {
        if (e.CountLevels() > 0 && e.First().classCode == NetErrors::kClass) break;
        if (ReportFailure()) break;
        continue;
      } catch (...) {
        if (ReportFailure()) break;
        continue;
      }
      if (!XMLHelper::IsXMLStreamHeaderLine(line)) break;
      XMLTree root;
      try {
        // The header line is already consumed from the connection, so it is passed along.
        root = XMLHelper::ReceiveXMLFromConnection(*mConnection, kReceiveTimeoutSeconds, line,
                                                   mDecompressor);
      } catch (const HierarchicalException& e) {
        if (IsBrokenStream(e)) break;
        if (ReportFailure()) break;
        continue;
      } catch (...) {
        if (ReportFailure()) break;
        continue;
      }
      if (root) {
        try {
          ProcessXMLResult(root.get());
        } catch (...) {
          if (ReportFailure()) break;
          continue;
        }
      }
      // Failed passes skip this through continue, so only an unbroken run of failures reaches the
      // limit. A null root counts as success.
      mConsecutiveFailures = 0;
    }
  } catch (...) {
    // Reached when something outside the inner handlers throws, ReportFailure included; the error
    // then travels as an action instead.
    try {
      HierarchicalException e = HierarchicalException::FromCurrentException();
      e.AddLevel(ThreadReportErrors::kCrawlerResultReceiver, ThreadReportErrors::kReported, ThreadReportErrors::kInRun, 0);
      IndexerAction::Action action;
      action.kind = IndexerAction::Kind::kExceptionCaught;
      action.exception.reset(new HierarchicalException(e));
      action.priority = 0;
      mPort.PutAction(std::move(action));
    } catch (...) {
    }
  }
  IndexerAction::Action exited;
  exited.kind = IndexerAction::Kind::kActionCrawlerExited;
  exited.priority = 2;
  try {
    mPort.PutAction(std::move(exited));
  } catch (...) {
  }
}
