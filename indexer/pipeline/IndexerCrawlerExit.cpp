// The end of a crawler link (the 2001 action) and the relaunch that follows it.
#include "CrawlerCommandSender.h"
#include "Indexer.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CThread.h"
#include "bedrock/CUTFConverter.h"
#include "bedrock/StMutexLocker.h"
#include "lexon/Quorval.h"
#include "bedrock/LogOptions.h"

bool Indexer::CrawlerLinkRunning() {
  {
    StMutexLocker lock(mCrawlerSenderMutex);
    if (mCrawlerSender) return true;
  }
  StMutexLocker lock(mCrawlerReceiverMutex);
  return mCrawlerReceiver != nullptr;
}

void Indexer::StopCrawlerLink() {
  mCrawlerCommandPipe.Abort();
  while (CrawlerLinkRunning()) CThread::Sleep(0.01);
}

void Indexer::HandleCrawlerExited() {
  const bool detailed = mLog && mLog->HasOption(LogOptions::kIncidentLines);
  const int extractionQueueSize = int(ExtractionQueueLength());
  if (detailed) {
    mLog->Log("### The crawler has exited; extraction queue size=%d ###\n", extractionQueueSize);
  }
  if (mQuorval) mQuorval->CrawlSessionEnds();
  if (detailed) mLog->Log("    will resume at path %s\n", mLastContentPath.c_str());
  mResumePath = CUTFConverter::ToUTF16(mLastContentPath);
  try {
    WriteConfigFile(true);
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "kActionCrawlerExited");
  }

  StopCrawlerLink();
  mCrawlerCommandPipe.Reopen();

  // A relaunch that throws is a failed relaunch: the indexer still resets and stops in order.
  bool relaunched = false;
  try {
    relaunched = StartCrawlerAndCrawlerThreads();
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "kActionCrawlerExited");
    relaunched = false;
  }
  if (!relaunched && detailed) mLog->Log("    failed to relaunch the crawler\n");

  // The sessions start again from "Config": what the old crawler's walk queued will be found
  // again.
  ClearExtractionQueue();
  mCrawlingDone = false;
  mCrawlerQueue.clear();
  mResumeList.clear();
  mStatusCode = QuorvalProtocol::StatusKind::kIdle;
  try {
    ReadConfigFile();
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "kActionCrawlerExited");
  }
  if (!relaunched) mQuit = true;
  // Crawl queue (pipeline/IndexerCrawlQueue.cpp): the sessions read back, the front resumed.
  if (relaunched) {
    ProcessResumeList();
    CheckCrawlerQueue(false);
  }
}
