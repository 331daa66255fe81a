#include "QVFileCrawler.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "Crawler.h"
#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/CWorkerMain.h"
#include "bedrock/StMutexLocker.h"

namespace {
CThread* sCrawlerThread = nullptr;
CMutex sCrawlerThreadMutex;
CSemaphore sCrawlerThreadDone;
std::atomic<bool> sCrawlerThreadExiting{false};
std::atomic<int> sExitStatus{0};
std::atomic<Crawler*> sCrawler{nullptr};
}  // namespace

CrawlerThread::CrawlerThread(CThread** externalRef, CMutex* refMutex, CSemaphore* done,
                             int argc, char** argv)
    : CThread(externalRef, refMutex, done), mArgc(argc), mArgv(argv) {}

void CrawlerThread::Run() {
  try {
    sExitStatus.store(crawlerMain(mArgc, mArgv));
  } catch (...) {
    sExitStatus.store(1);
  }
  sCrawlerThreadExiting.store(true);
  if (CWorkerMain* frame = CWorkerMain::GetCurrent()) frame->Wake();
}

int crawlerMain(int argc, char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  gCrawler = new Crawler(argc > 0 ? argv[0] : "", args);
  sCrawler.store(gCrawler);
  if (!freopen("/dev/null", "a", stderr)) {
    // Nothing to report to: the standard error stream is simply gone.
  }
  return gCrawler->Run() ? 0 : 1;
}

int QVFileCrawlerMain(int argc, char** argv) {
  // First of all, before any thread exists: SIGTERM blocked everywhere and taken by this
  // thread alone, SIGPIPE ignored, the argument area free for the display name.
  CWorkerMain frame(argc, argv);
  // A SIGTERM that comes before the crawler exists is kept until it does.
  bool terminatePending = false;
  auto deliverTerminate = [&terminatePending] {
    if (!terminatePending) return;
    if (Crawler* crawler = sCrawler.load()) {
      crawler->Terminate();
      terminatePending = false;
    }
  };
  frame.SetTerminationHandler([&] {
    terminatePending = true;
    try {
      deliverTerminate();
    } catch (...) {
      // Only a pipe failure can get here; the crawler then ends by its connection.
    }
  });
  // An indexer that died (also before it connected, or while a process of its own still
  // holds its end of the connection) ends us too; kept like SIGTERM until the crawler exists.
  int goneIndexer = 0;
  auto deliverIndexerGone = [&goneIndexer] {
    if (goneIndexer == 0) return;
    if (Crawler* crawler = sCrawler.load()) {
      crawler->IndexerGone(goneIndexer);
      goneIndexer = 0;
    }
  };
  frame.SetLauncherGoneHandler([&](pid_t indexer) {
    goneIndexer = int(indexer);
    try {
      deliverIndexerGone();
    } catch (...) {
    }
  });

  auto* thread = new CrawlerThread(&sCrawlerThread, &sCrawlerThreadMutex, &sCrawlerThreadDone,
                                   argc, argv);
  thread->SetName("Crawler");
  sCrawlerThread = thread;
  try {
    thread->Start();
  } catch (...) {
    delete thread;  // never started: still ours
    return 1;
  }
  frame.Run([&] {
    try {
      deliverTerminate();
      deliverIndexerGone();
    } catch (...) {
    }
    return sCrawlerThreadExiting.load();
  });
  sCrawlerThreadDone.Wait();
  // The thread posts its end while it still holds the mutex: take it once, so that the
  // thread is past its last touch of both before they are destroyed at exit.
  { StMutexLocker lock(sCrawlerThreadMutex); }
  return sExitStatus.load();
}
