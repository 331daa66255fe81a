// QVFileCrawler: the program frame of the crawler. The main thread only waits: for SIGTERM
// (blocked in every thread and received here, so that the stop runs in normal context) and
// for the end of the crawler thread, which runs all of the crawler's logic.
#pragma once

#include "bedrock/CThread.h"

// The crawler thread: runs crawlerMain with the program's arguments.
class CrawlerThread : public CThread {
public:
  CrawlerThread(CThread** externalRef, CMutex* refMutex, CSemaphore* done, int argc,
                char** argv);

protected:
  void Run() override;

private:
  int mArgc;
  char** mArgv;
};

// The body of the crawler thread: builds gCrawler, sends the standard error stream to
// "/dev/null" and runs the crawler. Returns 0, or 1 when start-up failed.
int crawlerMain(int argc, char* const* argv);

// The whole program; returns the process's exit status (0 for every orderly end).
int QVFileCrawlerMain(int argc, char** argv);
