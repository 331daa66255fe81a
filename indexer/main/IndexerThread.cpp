#include "main/IndexerThread.h"

#include <atomic>
#include <string>
#include <vector>

#include "main/Indexer.h"
#include "bedrock/CWorkerMain.h"

namespace {
// Set once, before the SIGTERM path may use it; never cleared (the Indexer is never deleted).
std::atomic<Indexer*> sIndexer{nullptr};
}  // namespace

Indexer* TheIndexer() { return sIndexer.load(); }

int indexerMain(int argc, char* const* argv, IndexerEnv& env) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  auto* indexer = new Indexer(argc > 0 ? argv[0] : "", arguments, env);
  sIndexer = indexer;
  indexer->Run();
  return 0;
}

void IndexerThread::Run() {
  try {
    indexerMain(mArgc, mArgv, mEnv);
  } catch (...) {
    // A failure before the logs exist (the support folder) still ends the process in order.
  }
  // The main thread then sees this thread's slot cleared and returns.
  if (CWorkerMain* frame = CWorkerMain::GetCurrent()) frame->Wake();
}
