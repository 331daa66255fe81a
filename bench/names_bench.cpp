// names_bench: file-name indexing through the real QVFileIndexer and QVFileCrawler. A tree of
// generated files (200,000 by default) is indexed by an update at launch of a new index, then
// updated again with nothing changed. Prints the items per second of the first update, the
// peak resident memory of both processes, and the time of the no-change update against its
// target (at most 1 s per 10,000 files).
//
// usage: names_bench [files, default 200000] [extractor count, default: the indexer's own]
// Everything lives in a private temporary folder (HOME and XDG_* point into it).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/IndexUpdateRun.h"

namespace testsupport {
namespace {
std::string sRoot;
}
const std::string& TestRoot() { return sRoot; }
}  // namespace testsupport

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Peak resident set of a running process in MiB (VmHWM); -1 when it cannot be read.
double PeakRSSMiB(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return -1;
}

struct UpdateFigures {
  double seconds = 0;
  long documents = -1;
  double indexerMiB = -1, crawlerMiB = -1;
  bool finished = false;
};

// One update at launch, timed from the launch to the statistics of the ended phase.
UpdateFigures RunUpdate(const testsupport::TestIndexPackage& index,
                        const std::string& extractors) {
  UpdateFigures f;
  const Clock::time_point start = Clock::now();
  testsupport::IndexUpdateRun run(index, true, extractors);
  if (!run.Started()) return f;
  f.finished = run.WaitForLog("Completed indexing phase (", 1, 3600);
  f.seconds = Since(start);
  f.documents = run.IndexedFiles();
  f.indexerMiB = PeakRSSMiB(run.Launcher().Pid());
  f.crawlerMiB = PeakRSSMiB(run.CrawlerPid());
  run.Stop();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const long files = argc > 1 ? std::atol(argv[1]) : 200000;
  // The extractor count of the params file; empty: the indexer's choice by processor count.
  const std::string extractors = argc > 2 ? argv[2] : "";
  const long perFolder = 1000;
  std::string base = std::filesystem::temp_directory_path().string() + "/names-bench-XXXXXX";
  if (!mkdtemp(base.data())) return 2;
  testsupport::sRoot = base;
  ::setenv("HOME", base.c_str(), 1);
  for (const auto& [var, sub] : {std::pair{"XDG_CONFIG_HOME", "/config"},
                                 std::pair{"XDG_DATA_HOME", "/data"},
                                 std::pair{"XDG_CACHE_HOME", "/cache"},
                                 std::pair{"XDG_RUNTIME_DIR", "/runtime"}}) {
    const std::string path = base + sub;
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    ::setenv(var, path.c_str(), 1);
  }

  const std::string tree = base + "/tree";
  const Clock::time_point making = Clock::now();
  ::mkdir(tree.c_str(), 0755);
  for (long i = 0; i < files; ++i) {
    const std::string folder = tree + "/d" + std::to_string(i / perFolder);
    if (i % perFolder == 0) ::mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/item" + std::to_string(i) + ".zzq") << "x";
  }
  const long folders = (files + perFolder - 1) / perFolder;
  const long items = files + folders + 1;  // the files, their folders and the location
  std::printf("tree: %ld files in %ld folders, made in %.1f s\n", files, folders, Since(making));

  testsupport::TestIndexPackage index(base + "/Names.qvindex");
  index.WriteLocations({{tree, 0x400}});

  const UpdateFigures first = RunUpdate(index, extractors);
  std::printf("first update (new index):  %s in %.2f s, %.0f items/s, %ld documents\n",
              first.finished ? "done" : "NOT FINISHED", first.seconds,
              double(items) / first.seconds, first.documents);
  std::printf("  peak RSS: indexer %.1f MiB, crawler %.1f MiB\n", first.indexerMiB,
              first.crawlerMiB);
  const UpdateFigures second = RunUpdate(index, extractors);
  std::printf("second update (no change): %s in %.2f s, %.0f items/s, %ld documents\n",
              second.finished ? "done" : "NOT FINISHED", second.seconds,
              double(items) / second.seconds, second.documents);
  std::printf("  peak RSS: indexer %.1f MiB, crawler %.1f MiB\n", second.indexerMiB,
              second.crawlerMiB);
  const double per10k = second.seconds / (double(files) / 10000.0);
  std::printf("no-change update: %.3f s per 10,000 files (target <= 1.000): %s\n", per10k,
              per10k <= 1.0 ? "met" : "MISSED");
  const std::string log = index.Log();
  std::printf("orphans removed by the no-change update: %s\n",
              log.find("Removing 0 orphan documents (") != std::string::npos ? "0" : "SOME");

  if (!std::getenv("QUORVAL_KEEP_TEST_FILES")) {
    std::error_code error;
    std::filesystem::remove_all(base, error);
  } else {
    std::printf("files kept in %s\n", base.c_str());
  }
  return first.finished && second.finished ? 0 : 1;
}
