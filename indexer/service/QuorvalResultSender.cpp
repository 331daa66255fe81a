#include "service/QuorvalResultSender.h"

#include <mxml.h>
#include <utility>

#include "service/ConnectionAdmission.h"
#include "core/IndexerPort.h"
#include "service/QuorvalCommandReceiver.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CLogFile.h"
#include "bedrock/StMutexLocker.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"

namespace {
constexpr int kSendSeconds = 60;
constexpr long kReplySpinMicroseconds = 100;
}

QuorvalResultSender::QuorvalResultSender(CThreadSlot externalRef, CMutex* mutex, CSemaphore* done,
                                         IndexerPort& port, QuorvalCommandReceiver* receiver,
                                         CNetConnection* connection)
    : CThread(externalRef, mutex, done),
      mPort(port),
      mReceiver(receiver),
      mConnection(connection) {
  SetName("QVResultSender");
  // Replies the receiver thread answers itself follow its command within microseconds; the
  // sender watches for them briefly rather than being woken for each.
  mResultPipe.SetSpinMicroseconds(kReplySpinMicroseconds);
}

// Replies still queued go with the pipe.
QuorvalResultSender::~QuorvalResultSender() = default;

void QuorvalResultSender::Run() {
  CLogFile* log = mPort.GetLog();
  ConnectionAdmission::LogLine(log, "result sender thread 0x%016lx started\n", (unsigned long)this);
  mStop = false;
  while (!mStop) {
    XMLTree tree;
    try {
      mResultPipe.Get(&tree);
      if (!tree) {
        mStop = true;
        break;
      }
      StMutexLocker writing(mReceiver->WriteMutex());
      XMLHelper::SendXMLToConnection(*mConnection, kSendSeconds, mReceiver->CompressionMethod(),
                                     mCompressor, std::move(tree));
    } catch (...) {
      HierarchicalException e = HierarchicalException::FromCurrentException();
      e.AddLevel(ThreadReportErrors::kQuorvalResultSender, ThreadReportErrors::kReported, ThreadReportErrors::kInRun, 0);
      // A broken connection is reported once: a client that leaves with many replies queued
      // must not fill the exception log, nor trip the indexer's exception-burst stop.
      const bool network = e.FindLevel(NetErrors::kClass);
      if (!network || !mNetworkFailureReported) mPort.PutException(new HierarchicalException(e));
      if (network) mNetworkFailureReported = true;
      // An aborted pipe would fail every Get: only the end marker or an abort ends the loop.
      if (e.FindLevel(ThreadErrors::kClass, ThreadErrors::kPipeAborted, ThreadErrors::kGet)) mStop = true;
    }
  }
  ConnectionAdmission::LogLine(log, "result sender thread 0x%016lx stopped\n", (unsigned long)this);
}
