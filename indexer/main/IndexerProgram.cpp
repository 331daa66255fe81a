// The indexer process: the main thread only waits: for SIGTERM, which it hands to the
// Indexer in normal context (never in the signal's own), and for the end of the indexer
// thread, which runs everything else.
#include "main/IndexerProgram.h"

#include <malloc.h>
#include <sys/stat.h>

#include "main/Indexer.h"
#include "main/IndexerThread.h"
#include "bedrock/CWorkerMain.h"

int indexerProgramMain(int argc, char** argv, IndexerEnv& env) {
  // Everything the indexer creates (the index package above all) is for this user alone.
  ::umask(077);
  // Every client has two threads: with one allocator arena per thread, what short-lived
  // client threads leave behind in theirs adds up. A few shared arenas keep it bounded.
  ::mallopt(M_ARENA_MAX, 4);
  WorkerProgram indexer;
  indexer.makeWorker = [argc, argv, &env](CThread** slot, CMutex* slotMutex, CSemaphore* done) {
    return new IndexerThread(slot, slotMutex, done, argc, argv, env);
  };
  indexer.terminate = [](CThread*) {
    if (Indexer* target = TheIndexer()) {
      target->Terminate();
    } else {
      // No Indexer yet: the signal ends the process as it would without a handler.
      CWorkerMain::TerminateByDefault();
    }
    return true;
  };
  // Done when the indexer thread has ended; the exit status is 0 whatever happened.
  return CWorkerMain::RunProgram(argc, argv, indexer);
}
