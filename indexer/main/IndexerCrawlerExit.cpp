// The end of a crawler link (the 2001 action) and the relaunch that follows it.
#include "main/Indexer.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "bedrock/LogOptions.h"

void Indexer::HandleCrawlerExited() {
  const bool detailed = mLog && mLog->HasOption(LogOptions::kIncidentLines);
  const int extractionQueueSize = int(mExtraction.ExtractionQueueLength());
  if (detailed) {
    mLog->Log("### The crawler has exited; extraction queue size=%d ###\n", extractionQueueSize);
  }
  if (mQuorval) mQuorval->CrawlSessionEnds();
  if (detailed) mLog->Log("    will resume at path %s\n", mCrawl.LastContentPath.c_str());
  mSettingsStore.SetResumePath(CUTFConverter::ToUTF16(mCrawl.LastContentPath));
  try {
    WriteConfigFile(true);
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "kActionCrawlerExited");
  }

  mLink.StopCrawlerLink();
  mLink.ReopenCommandPipe();

  // A relaunch that throws is a failed relaunch: the indexer still resets and stops in order.
  bool relaunched = false;
  try {
    relaunched = mLink.StartCrawlerAndCrawlerThreads();
  } catch (...) {
    LogException(HierarchicalException::FromCurrentException(), "kActionCrawlerExited");
    relaunched = false;
  }
  if (!relaunched && detailed) mLog->Log("    failed to relaunch the crawler\n");

  // The sessions start again from "Config": what the old crawler's walk queued will be found
  // again.
  mExtraction.ClearExtractionQueue();
  mCrawl.CrawlingDone = false;
  mCrawl.Queue.clear();
  mSettingsStore.ResumeList().clear();
  mCrawl.StatusCode = QuorvalProtocol::StatusKind::kIdle;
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
