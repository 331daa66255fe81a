#include "QVFileExtractor.h"

#include <cstdio>
#include <cstdlib>

#include "ExtractorSessionThread.h"
#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/CWorkerMain.h"
#include "bedrock/StMutexLocker.h"

namespace {
CThread* sSessionThread = nullptr;
CMutex sSessionThreadMutex;
CSemaphore sSessionThreadDone;
}  // namespace

int QVFileExtractorMain(int argc, char** argv) {
  // Before any thread exists: SIGTERM blocked everywhere and taken by this thread alone,
  // SIGPIPE ignored.
  CWorkerMain frame(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: QVFileExtractor paramsFile resultFile [extractorNumber]\n");
    return 2;
  }
  const long number = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
  auto* thread = new ExtractorSessionThread(&sSessionThread, &sSessionThreadMutex,
                                            &sSessionThreadDone, argv[1], argv[2], number);
  thread->SetName("Extractor");
  sSessionThread = thread;
  frame.SetTerminationHandler([] {
    StMutexLocker locker(sSessionThreadMutex);
    if (sSessionThread) static_cast<ExtractorSessionThread*>(sSessionThread)->Terminate();
  });
  frame.SetLauncherGoneHandler([](pid_t indexer) {
    StMutexLocker locker(sSessionThreadMutex);
    if (sSessionThread)
      static_cast<ExtractorSessionThread*>(sSessionThread)->IndexerGone(int(indexer));
  });
  try {
    thread->Start();
  } catch (...) {
    sSessionThread = nullptr;
    delete thread;  // never started: still ours
    return 1;
  }
  frame.Run([] { return ExtractorSessionThread::Finished(); });
  sSessionThreadDone.Wait();
  return ExtractorSessionThread::ExitStatus();
}
