#include "QVFileExtractor.h"

#include <cstdio>
#include <cstdlib>

#include "ExtractorSessionThread.h"
#include "bedrock/CWorkerMain.h"

int QVFileExtractorMain(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: QVFileExtractor paramsFile resultFile [extractorNumber]\n");
    return 2;
  }
  const long number = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
  WorkerProgram extractor;
  extractor.threadName = "Extractor";
  extractor.makeWorker = [argv, number](CThread** slot, CMutex* slotMutex, CSemaphore* done) {
    return new ExtractorSessionThread(slot, slotMutex, done, argv[1], argv[2], number);
  };
  // The session thread keeps a SIGTERM or the indexer's death for a session it has not made
  // yet; once the thread has ended there is nothing left to stop.
  extractor.terminate = [](CThread* worker) {
    if (worker) static_cast<ExtractorSessionThread*>(worker)->Terminate();
    return true;
  };
  extractor.launcherGone = [](CThread* worker, pid_t indexer) {
    if (worker) static_cast<ExtractorSessionThread*>(worker)->IndexerGone(int(indexer));
    return true;
  };
  extractor.finished = [] { return ExtractorSessionThread::Finished(); };
  extractor.exitStatus = [] { return ExtractorSessionThread::ExitStatus(); };
  return CWorkerMain::RunProgram(argc, argv, extractor);
}
