// IndexerLife: the steps of the indexer's life after construction: start-up (params file,
// "Config", logs, index open, listener), the main loop with its housekeeping, and the orderly
// shutdown. Indexer::Run calls them in order; indexer thread only.
#pragma once

#include <cstdint>

class Indexer;

class IndexerLife {
public:
  explicit IndexerLife(Indexer& indexer);
  IndexerLife(const IndexerLife&) = delete;
  IndexerLife& operator=(const IndexerLife&) = delete;

  // Everything up to the open index and the result file; a failure is logged, reported in
  // the result file and sets the quit flag.
  void Startup();
  // The launch's update, the main loop, then the shutdown of the threads and the index.
  void MainPart();
  // The last exceptions logged and the stop banners.
  void FinalSteps();

private:
  void MainLoop(int64_t loopStart);
  // The housekeeping sort: runs the engine's sort when it asks for one, between status
  // snapshots with task 1 and task 0. Logs and goes on when it fails.
  void SortIndexIfNeeded();
  void WriteStartBanners();

  Indexer& mIndexer;
};
