#include "QVFileCrawler.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "Crawler.h"
#include "bedrock/CMutex.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CSemaphore.h"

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
  // First of all: makes the argument area free for the display name.
  CProcessServices::GetProcessServices().KeepArguments(argc, argv);
  // Before any thread exists: every thread inherits the blocked SIGTERM, so only the
  // main thread's wait below receives it.
  signal(SIGPIPE, SIG_IGN);
  sigset_t terminate;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &terminate, nullptr);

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

  bool terminatePending = false;
  while (!sCrawlerThreadExiting.load()) {
    timespec step{0, 100 * 1000 * 1000};
    if (sigtimedwait(&terminate, nullptr, &step) == SIGTERM) terminatePending = true;
    if (terminatePending) {
      if (Crawler* crawler = sCrawler.load()) {
        crawler->Terminate();
        terminatePending = false;
      }
    }
  }
  sCrawlerThreadDone.Wait();
  return sExitStatus.load();
}
