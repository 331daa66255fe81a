// CrawlerLink: the indexer's link to its crawler process. Launches (or reaches) the crawler,
// greets it, checks its version and runs the two link threads: a CrawlerCommandSender that
// writes the commands of the command pipe, a CrawlerResultReceiver that turns what comes back
// into actions. Indexer thread, except the pipe and the thread slots (each under its mutex).
//
// Tests replace the crawler in one place, here: SetStarter answers in place of a launch
// (true: a crawler runs) and SetCommandSink receives every command instead of the pipe.
// The program users run sets neither.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pipeline/CrawlerCommandSender.h"
#include "bedrock/CMutex.h"
#include "common/CPipe.h"

typedef struct _mxml_node_s mxml_node_t;
class CNetConnection;
class CThread;
class IndexerPort;

class CrawlerLink {
public:
  // The launch data are the indexer's (its params file and "Config" set them): read at each
  // launch, and the port the crawler reports is written back.
  CrawlerLink(IndexerPort& port, const std::u16string& crawlerPath, uint16_t& crawlerPort,
              const bool& crawlerPortIsFixed, const std::u16string& crawlerKeyText,
              const std::string& indexPath, const bool& keepProcessIdentity);
  CrawlerLink(const CrawlerLink&) = delete;
  CrawlerLink& operator=(const CrawlerLink&) = delete;

  // Launches (or reaches) the crawler, greets it and starts both link threads. False when
  // the launch gave no process; the exceptions of the handshake pass on.
  bool StartCrawlerAndCrawlerThreads();
  // The start of a session's crawler: the test's starter when one is set.
  bool StartCrawlerForSession();
  // Hands one command element (no parent) to the crawler.
  void PutCrawlerCommand(XMLTree element);
  // True while the command sender exists (a crawler can take commands).
  bool CrawlerLinkExists();
  // True while either link thread exists. Any thread.
  bool CrawlerLinkRunning();
  // Aborts the command pipe and waits until both link threads have ended.
  void StopCrawlerLink();
  // After StopCrawlerLink: the pipe takes commands again.
  void ReopenCommandPipe() { mCommandPipe.Reopen(); }

  CPipe<CrawlerCommandSender::Command>& CrawlerCommandPipe() { return mCommandPipe; }
  CThread** CrawlerSenderSlot() { return &mSender; }
  CMutex* CrawlerSenderMutex() { return &mSenderMutex; }
  CThread** CrawlerReceiverSlot() { return &mReceiver; }
  CMutex* CrawlerReceiverMutex() { return &mReceiverMutex; }
  int32_t CrawlerPID() const { return mCrawlerPID; }
  int32_t CrawlerMajorVersion() const { return mCrawlerMajorVersion; }
  int32_t CrawlerMinorVersion() const { return mCrawlerMinorVersion; }

  // Replaces the crawler start; the result says whether a crawler runs.
  void SetStarter(std::function<bool()> start) { mStarter = std::move(start); }
  // Receives each crawler command instead of the command pipe.
  void SetCommandSink(std::function<void(XMLTree)> sink) { mCommandSink = std::move(sink); }
  void SetWaitBounds(double portSeconds, double connectSeconds) {
    mPortWaitSeconds = portSeconds;
    mConnectRetrySeconds = connectSeconds;
  }

private:
  void WriteCrawlerParams(std::string& paramsPath);
  // Caller owns the connection; null when the launch gave no process.
  CNetConnection* LaunchAndConnectToCrawler(const std::string& paramsPath,
                                            const std::string& resultPath);

  IndexerPort& mPort;
  const std::u16string& mCrawlerPath;
  uint16_t& mCrawlerPort;
  const bool& mCrawlerPortIsFixed;
  const std::u16string& mCrawlerKeyText;
  const std::string& mIndexPath;
  const bool& mKeepProcessIdentity;

  CPipe<CrawlerCommandSender::Command> mCommandPipe{-1};
  CThread* mSender = nullptr;
  CMutex mSenderMutex;
  CThread* mReceiver = nullptr;
  CMutex mReceiverMutex;
  int32_t mCrawlerPID = 0;
  int32_t mCrawlerMajorVersion = 0;
  int32_t mCrawlerMinorVersion = 0;
  // A crawler that neither writes its port nor accepts the connection within these is hung.
  double mPortWaitSeconds = 60;
  double mConnectRetrySeconds = 60;
  std::function<bool()> mStarter;
  std::function<void(XMLTree)> mCommandSink;
};
