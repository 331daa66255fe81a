// small_updates_bench: the small updates of content_bench alone, round after round, over an
// index that may be kept between runs (so that measuring a change to the update path costs
// no full build). The real indexer with its crawler and helpers updates at launch (a new
// index is built, a kept one only compared), then each round changes a few documents of the
// folder and times until a search finds all of them: after one "UpdatePath" per file, then
// after one "UpdateIndex". The indexer's CPU time in each wait is printed beside it.
//
//   small_updates_bench folder [--package P] [--changes N] [--rounds R] [--trace]
// folder: changed in place (each round appends a word of its own to the files); a copy is
// due. --package: the index package to build or reuse (default: a new one, removed after).
// --trace: every search of the waits, with its time and how many changed files it found.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchIndexer.h"
#include "BenchRoot.h"
#include "DocCorpus.h"
#include "ProcessCpu.h"
#include "SmallUpdates.h"
#include "tests/support/IndexerLauncher.h"
#include "tests/support/QuorvalTestClient.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::IndexerLauncher;
using testsupport::QuorvalTestClient;

namespace {

const char* kLoginKey = "small-updates-bench-key";

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}


// Waits until an update has ended: its "Finished indexing" line past `from` in the log,
// then (a new index) its compaction, then a log that stays still for a second.
bool WaitForUpdate(const std::string& logPath, size_t from, bool fresh, double limit) {
  const auto start = Clock::now();
  size_t lastSize = 0;
  auto stillSince = Clock::now();
  while (Seconds(start) < limit) {
    const std::string whole = ReadAll(logPath);
    const std::string log = whole.size() > from ? whole.substr(from) : std::string();
    const bool finished =
        log.find("Finished indexing") != std::string::npos &&
        (!fresh || log.find("Index compacted after the update") != std::string::npos);
    if (log.size() != lastSize) {
      lastSize = log.size();
      stillSince = Clock::now();
    }
    if (finished && Seconds(stillSince) > 1.0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool LoginAsAdministrator(QuorvalTestClient& client) {
  client.Send(QuorvalTestClient::Command(
      "QuorvalQuery", "Login", {{"Tag", "1"}, {"LocalLoginKey", kLoginKey}, {"Admin", "true"}}));
  testsupport::ReceivedReply reply(client.Receive(30));
  return reply.Text("Logged") == "true" && reply.Text("Admin") == "true";
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder, package;
  int changes = 100, rounds = 3;
  bool trace = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--package" && i + 1 < argc) package = fs::absolute(argv[++i]).string();
    else if (a == "--changes" && i + 1 < argc) changes = std::atoi(argv[++i]);
    else if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else if (a == "--trace") trace = true;
    else if (!a.empty() && a[0] != '-') folder = fs::absolute(a).lexically_normal().string();
    else folder.clear(), i = argc;
  }
  if (folder.empty() || changes <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: small_updates_bench folder [--package P] [--changes N] "
                         "[--rounds R] [--trace]\n");
    return 2;
  }
  const std::optional<std::string> root = benchroot::MakePrivateRoot("quorval-smallupdates");
  if (!root) return 2;
  const bool ownPackage = package.empty();
  if (ownPackage) package = *root + "/Updates.qvindex";
  const bool fresh = !fs::exists(package + "/Index");

  const doccorpus::Corpus corpus = doccorpus::ListFiles(folder, false);
  const std::vector<std::string> changed = smallupdates::PickFiles(corpus, size_t(changes));
  std::printf("corpus: %s: %zu files; %zu changed per round; %s index\n", folder.c_str(),
              corpus.files.size(), changed.size(), fresh ? "a new" : "a kept");

  const std::string logPath = package + "/QuorvalIndexer.log";
  IndexerLauncher launcher;
  const auto start = Clock::now();
  size_t logFrom = ReadAll(logPath).size();
  if (!benchindexer::StartIndexerOver(launcher, folder, package, 0, kLoginKey)) {
    std::printf("QVFileIndexer did not start\n");
    return 1;
  }
  auto results = launcher.WaitForResults(30);
  if (!results || !results->queryPort) {
    std::printf("no results file from QVFileIndexer\n%s\n", launcher.StandardError().c_str());
    return 1;
  }
  if (!WaitForUpdate(logPath, logFrom, fresh, 1800)) {
    std::printf("the update at launch did not end\n");
    return 1;
  }
  std::printf("update at launch: %.2f s (indexer pid %d)\n", Seconds(start), int(launcher.Pid()));
  std::fflush(stdout);

  QuorvalTestClient admin;
  if (!admin.Open(results->queryPort) || !LoginAsAdministrator(admin)) {
    std::printf("no administrator login\n");
    return 1;
  }
  const long count = long(changed.size());
  // A round's word is one the files do not hold yet (a kept folder holds earlier runs').
  for (int round = 0, done = 0; done < rounds; ++round) {
    round = smallupdates::FreeRound(admin, round);
    if (round < 0) break;
    ++done;
    smallupdates::ChangeFiles(changed, round);
    double cpu = benchcpu::CpuSeconds(launcher.Pid());
    auto since = Clock::now();
    admin.Send(smallupdates::UpdatePaths(changed));
    const double byPaths = smallupdates::UntilAllFound(admin, round, count, since, 120, trace);
    const double pathsCpu = benchcpu::CpuSeconds(launcher.Pid()) - cpu;
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the session's end and commit

    // The same files change again, and the whole index is updated.
    round = smallupdates::FreeRound(admin, round + 1);
    if (round < 0) break;
    smallupdates::ChangeFiles(changed, round);
    cpu = benchcpu::CpuSeconds(launcher.Pid());
    logFrom = ReadAll(logPath).size();
    since = Clock::now();
    admin.Send(smallupdates::UpdateIndex());
    const double whole = smallupdates::UntilAllFound(admin, round, count, since, 300, trace);
    const double wholeCpu = benchcpu::CpuSeconds(launcher.Pid()) - cpu;
    std::printf("round %d: %ld files all found %.3f s after one UpdatePath each (indexer CPU "
                "%.2f s), %.3f s after UpdateIndex (indexer CPU %.2f s; -1: not all found)\n",
                done, count, byPaths, pathsCpu, whole, wholeCpu);
    std::fflush(stdout);
    // The whole update goes on after the changed files are found: let it end.
    WaitForUpdate(logPath, logFrom, false, 300);
  }
  admin.Close();
  launcher.Terminate();
  if (!launcher.WaitForExit(60)) std::printf("QVFileIndexer did not stop\n");
  std::error_code ec;
  fs::remove_all(*root, ec);  // with the package unless one was named
  return 0;
}
