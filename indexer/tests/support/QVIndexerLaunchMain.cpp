// QVIndexerLaunch: starts QVFileIndexer on one index package the way a launcher does, prints
// what its results file says, and stops it with SIGTERM after the given seconds (or when
// interrupted). A helper for the demo and for trying the indexer by hand.
//
// usage: QVIndexerLaunch <index package path> [seconds, default 0 = until Ctrl-C]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "IndexerLauncher.h"

namespace {
volatile std::sig_atomic_t sInterrupted = 0;
void OnInterrupt(int) { sInterrupted = 1; }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s indexPackage [seconds]\n", argv[0]);
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 0;
  std::signal(SIGINT, OnInterrupt);
  testsupport::IndexerLauncher launcher;
  testsupport::IndexerParams params;
  params.indexPath = argv[1];
  params.indexID = "1";
  if (!launcher.Start(params)) {
    std::fprintf(stderr, "could not start %s\n", launcher.ProgramPath().c_str());
    return 1;
  }
  auto results = launcher.WaitForResults(30);
  if (!results) {
    std::fprintf(stderr, "no results file within 30 s\n");
    return 1;
  }
  std::printf("indexer pid %d: crawler port %u, query port %u, %zu exception levels\n",
              int(launcher.Pid()), results->crawlerPort, results->queryPort,
              results->levels.size());
  for (const auto& level : results->levels) {
    std::printf("    class=%s, what=%d, when=%d, err=%d, name=%s\n",
                ClassCodeText(level.classCode).c_str(), level.what, level.when, level.err,
                level.name.c_str());
  }
  std::printf("index: %s\nlogs:  %s/QuorvalIndexer.log, %s/QuorvalBenchmark.log\n", argv[1],
              argv[1], argv[1]);
  std::fflush(stdout);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!sInterrupted && (seconds <= 0 || std::chrono::steady_clock::now() < end)) {
    if (launcher.WaitForExit(0.1)) return 0;
  }
  launcher.Terminate();
  auto status = launcher.WaitForExit(10);
  std::printf("indexer stopped, exit status %d\n", status.value_or(-1));
  return 0;
}
