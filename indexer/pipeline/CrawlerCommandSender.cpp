// The crawler command sender: one "CrawlerCommand" document per command record.
#include "pipeline/CrawlerCommandSender.h"

#include <mxml.h>
#include <utility>

#include "core/IndexerPort.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/StMutexLocker.h"
#include "common/CrawlerProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"

namespace {
constexpr int kSendTimeoutSeconds = 60;
constexpr int kMethodNone = 0;
}  // namespace

CrawlerCommandSender::CrawlerCommandSender(CThread** slot, CMutex* slotMutex, IndexerPort& port,
                                           CPipe<Command>& pipe, CThread** receiverSlot,
                                           CMutex* receiverMutex, CNetConnection* connection)
    : CThread(slot, slotMutex),
      mPort(port),
      mPipe(pipe),
      mReceiverSlot(receiverSlot),
      mReceiverMutex(receiverMutex),
      mConnection(connection) {
  SetName("CrawlerSender");
  // The slot is filled at construction, not at Start, so the link counts as existing before the
  // thread runs.
  if (slot) {
    StMutexLocker lock(*slotMutex);
    *slot = this;
  }
}

CrawlerCommandSender::~CrawlerCommandSender() {
  delete mConnection;
}

// The current exception with the sender's level, into the indexer's exception pipe.
void CrawlerCommandSender::Report(const char*) {
  HierarchicalException e = HierarchicalException::FromCurrentException();
  e.AddLevel(ThreadReportErrors::kCrawlerCommandSender, ThreadReportErrors::kReported, ThreadReportErrors::kInRun, 0);
  mPort.PutException(new HierarchicalException(e));
}

void CrawlerCommandSender::Run() {
  try {
    CPipe<Command>& pipe = mPipe;
    for (;;) {
      Command command;
      try {
        pipe.Get(&command);
      } catch (const HierarchicalException& e) {
        // An aborted pipe is the ordinary end of the link.
        if (!(e.First().classCode == ThreadErrors::kClass && e.First().what == ThreadErrors::kPipeAborted)) Report("get");
        // A failed read ends the thread, whereas a failed send below is only reported and the next
        // command is still tried.
        break;
      } catch (...) {
        Report("get");
        break;
      }
      // A record of another kind is dropped, its element with it.
      if (command.element && (command.code >> 24) == 0x01) {
        try {
          XMLTree document(mxmlNewElement(MXML_NO_PARENT, CrawlerProtocol::crawlerCommand));
          // Ownership of the element passes to the document here, so the node is freed once, with
          // the document.
          mxmlAdd(document.get(), MXML_ADD_AFTER, MXML_ADD_TO_PARENT, command.element.release());
          XMLHelper::SendXMLToConnection(*mConnection, kSendTimeoutSeconds, kMethodNone,
                                         mCompressor, std::move(document));
        } catch (...) {
          Report("send");
        }
      }
      // Tested outside the element check: a stop record without an element still ends the thread,
      // and one with an element is sent first.
      if (command.code == kSendAndStop) break;
    }
  } catch (...) {
    try {
      Report("run");
    } catch (...) {
    }
  }
  // Reached on every way out of the loop, failures included, because the receiver may still be
  // blocked in a read on this connection.
  EndOfLink();
}

void CrawlerCommandSender::EndOfLink() {
  {
    StMutexLocker lock(*mReceiverMutex);
    if (*mReceiverSlot) mConnection->Interrupt();
  }
  // The mutex is released before each sleep so that the receiver's slot can be cleared under it.
  // Closing waits for that, since the receiver uses the connection until then.
  for (;;) {
    {
      StMutexLocker lock(*mReceiverMutex);
      if (!*mReceiverSlot) break;
    }
    CThread::Sleep(0.01);
  }
  mConnection->Close();
}
