// IndexerThread: the one worker thread of the indexer process; runs indexerMain, that is
// the whole life of the Indexer. Made with new by main and started once; CThread deletes it
// when Run returns, after clearing main's reference under its mutex.
#pragma once

#include "core/IndexerEnv.h"
#include "bedrock/CThread.h"

class IndexerThread : public CThread {
public:
  // argc/argv as main received them; they and `env` must outlive the thread.
  IndexerThread(CThread** externalRef, CMutex* refMutex, CSemaphore* done, int argc,
                char* const* argv, IndexerEnv& env = IndexerEnv::Real())
      : CThread(externalRef, refMutex, done), mArgc(argc), mArgv(argv), mEnv(env) {}

protected:
  void Run() override;

private:
  int mArgc;
  char* const* mArgv;
  IndexerEnv& mEnv;
};

// Creates the process's only Indexer, publishes it for the SIGTERM path and runs it.
// Returns 0 whatever happened: failures reach the launcher through the results file and the
// logs. Indexer thread.
int indexerMain(int argc, char* const* argv, IndexerEnv& env = IndexerEnv::Real());

// The process's Indexer once indexerMain made it, else null. Any thread.
class Indexer;
Indexer* TheIndexer();
