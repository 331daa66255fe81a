// The indexer process: the main thread only waits: for SIGTERM, which it hands to the
// Indexer in normal context (never in the signal's own), and for the end of the indexer
// thread, which runs everything else.
#include "IndexerProgram.h"

#include <malloc.h>
#include <sys/stat.h>

#include <csignal>

#include "Indexer.h"
#include "IndexerThread.h"
#include "bedrock/CMutex.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/CWorkerMain.h"

namespace {
CThread* sIndexerThread = nullptr;
CMutex sIndexerThreadMutex;
CSemaphore sIndexerThreadDone;
}  // namespace

int indexerProgramMain(int argc, char** argv, IndexerEnv& env) {
  // Everything the indexer creates (the index package above all) is for this user alone.
  ::umask(077);
  // Every client has two threads: with one allocator arena per thread, what short-lived
  // client threads leave behind in theirs adds up. A few shared arenas keep it bounded.
  ::mallopt(M_ARENA_MAX, 4);
  CWorkerMain frame(argc, argv);  // before any thread: SIGTERM is blocked in all of them
  frame.SetTerminationHandler([] {
    if (Indexer* indexer = TheIndexer()) {
      indexer->Terminate();
      return;
    }
    // No Indexer yet: the signal ends the process as it would without a handler.
    std::signal(SIGTERM, SIG_DFL);
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &terminate, nullptr);
    std::raise(SIGTERM);
  });
  auto* thread = new IndexerThread(&sIndexerThread, &sIndexerThreadMutex, &sIndexerThreadDone,
                                   argc, argv, env);
  sIndexerThread = thread;
  thread->Start();
  frame.RunUntilThreadEnds(&sIndexerThread, sIndexerThreadMutex);
  return 0;
}
