// Walk rate of the real QVFileCrawler through the test client, against find(1) over the
// same tree: a generated one, or a folder given.
//   crawler_walk_bench [fileCount]   (default 200000)
//   crawler_walk_bench --folder DIR [--walks N] [--pause N]
// With a folder, one crawler walks it N times (default 3) as an update does: every item,
// paused every N items (default 144, the indexer's window with 12 extractors; 0: never) and
// resumed at once; each walk's wall time and the crawler's CPU time in it are printed.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CrawlerTestClient.h"
#include "ProcessCpu.h"
#include "quorvalopen/XMLHelper.h"

namespace testsupport {
// The bench's private root (the test main makes it for tests).
const std::string& TestRoot() {
  static std::string root = [] {
    std::string base = std::filesystem::temp_directory_path().string() + "/quorval-walkbench-XXXXXX";
    if (!mkdtemp(base.data())) {
      perror("mkdtemp");
      exit(2);
    }
    return base;
  }();
  return root;
}
}  // namespace testsupport

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The crawler's peak resident size in KiB (VmHWM), 0 when unknown.
long PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return atol(line.c_str() + 6);
  return 0;
}


struct Walk {
  long items = 0;
  long pauses = 0;
  double seconds = 0;
  double cpu = 0;
};

// One walk of `tree` as the indexer asks for an update's: every item, paused every
// `pauseAfter` items; each pause is answered at once.
Walk WalkOnce(crawlertest::CrawlerTestClient& client, const std::string& tree, int pauseAfter) {
  Walk walk;
  crawlertest::CommandDocument start;
  mxml_node_t* command = start.AddWithPath("StartCrawling", tree);
  XMLHelper::AddBool(command, "OnlyExtractable", false);
  if (pauseAfter > 0) XMLHelper::AddInt(command, "PauseAfterNbItems", pauseAfter);
  const double cpu = benchcpu::CpuSeconds(client.Pid());
  Clock::time_point began = Clock::now();
  client.Send(start);
  for (;;) {
    std::string name = client.ReadResultName(120);
    if (name.empty()) break;
    if (name == "FileReference") ++walk.items;
    if (name == "CrawlingPaused") {
      ++walk.pauses;
      crawlertest::CommandDocument resume;
      resume.Add("ResumeCrawling");
      client.Send(resume);
    }
    if (name == "CrawlingDone") break;
  }
  walk.seconds = Seconds(began);
  walk.cpu = benchcpu::CpuSeconds(client.Pid()) - cpu;
  return walk;
}

void MakeTree(const std::string& root, int files) {
  const int perFolder = 500;
  mkdir(root.c_str(), 0755);
  for (int i = 0; i < files; ++i) {
    std::string folder = root + "/d" + std::to_string(i / perFolder);
    if (i % perFolder == 0) mkdir(folder.c_str(), 0755);
    std::string path = folder + "/file " + std::to_string(i) + ".txt";
    FILE* f = fopen(path.c_str(), "w");
    if (!f) {
      perror(path.c_str());
      exit(2);
    }
    fputs("some text\n", f);
    fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int files = 200000, walks = 3, pauseAfter = 144;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--folder" && i + 1 < argc) folder = argv[++i];
    else if (a == "--walks" && i + 1 < argc) walks = atoi(argv[++i]);
    else if (a == "--pause" && i + 1 < argc) pauseAfter = atoi(argv[++i]);
    else files = atoi(a.c_str());
  }
  if (!folder.empty()) folder = std::filesystem::absolute(folder).lexically_normal().string();
  const std::string& root = testsupport::TestRoot();
  setenv("HOME", root.c_str(), 1);  // the crawler's preferences stay private
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  if (!folder.empty()) {
    crawlertest::CrawlerTestClient client;
    client.StartAndGreet();
    for (int i = 1; i <= walks; ++i) {
      const Walk walk = WalkOnce(client, folder, pauseAfter);
      printf("walk %d: %ld items, %ld pauses, %.3f s, crawler CPU %.3f s\n", i, walk.items,
             walk.pauses, walk.seconds, walk.cpu);
      fflush(stdout);
    }
    printf("crawler peak RSS %ld KiB\n", PeakKiB(client.Pid()));
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
  }
  const std::string tree = root + "/tree";
  printf("generating %d files...\n", files);
  MakeTree(tree, files);
  sync();

  long items = 0, peak = 0;
  double crawlSeconds = 0;
  {
    crawlertest::CrawlerTestClient client;
    client.StartAndGreet();
    crawlertest::CommandDocument start;
    mxml_node_t* command = start.AddWithPath("StartCrawling", tree);
    XMLHelper::AddBool(command, "OnlyExtractable", false);
    Clock::time_point began = Clock::now();
    client.Send(start);
    for (;;) {
      std::string name = client.ReadResultName(120);
      if (name.empty()) break;
      if (name == "FileReference") ++items;
      if (name == "CrawlingDone") break;
    }
    crawlSeconds = Seconds(began);
    peak = PeakKiB(client.Pid());
  }

  // find, its output read as the indexer reads the crawler's results.
  long findLines = 0;
  Clock::time_point began = Clock::now();
  std::string command = "find '" + tree + "' -printf '%p %s %T@\\n'";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[4096];
    while (fgets(line, sizeof line, pipe)) ++findLines;
    pclose(pipe);
  }
  const double findSeconds = Seconds(began);

  const double crawlRate = items / crawlSeconds;
  const double findRate = findLines / findSeconds;
  printf("crawler: %ld items in %.2f s = %.0f items/s, crawler peak RSS %ld KiB\n", items,
         crawlSeconds, crawlRate, peak);
  printf("find:    %ld lines in %.2f s = %.0f lines/s\n", findLines, findSeconds, findRate);
  printf("ratio crawler/find: %.2f (target >= 0.5)\n", crawlRate / findRate);

  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
