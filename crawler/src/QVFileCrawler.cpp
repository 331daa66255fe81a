#include "QVFileCrawler.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "Crawler.h"
#include "bedrock/CWorkerMain.h"

namespace {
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
  WorkerProgram crawler;
  crawler.threadName = "Crawler";
  crawler.makeWorker = [argc, argv](CThread** slot, CMutex* slotMutex, CSemaphore* done) {
    return new CrawlerThread(slot, slotMutex, done, argc, argv);
  };
  // A SIGTERM that comes before the crawler exists is kept until it does.
  crawler.terminate = [](CThread*) {
    Crawler* target = sCrawler.load();
    if (target) target->Terminate();
    return target != nullptr;
  };
  // An indexer that died (also before it connected, or while a process of its own still
  // holds its end of the connection) ends us too; kept like SIGTERM until the crawler exists.
  crawler.launcherGone = [](CThread*, pid_t indexer) {
    Crawler* target = sCrawler.load();
    if (target) target->IndexerGone(int(indexer));
    return target != nullptr;
  };
  crawler.finished = [] { return sCrawlerThreadExiting.load(); };
  crawler.exitStatus = [] { return sExitStatus.load(); };
  return CWorkerMain::RunProgram(argc, argv, crawler);
}
