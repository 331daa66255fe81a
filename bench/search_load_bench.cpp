// search_load_bench: the content phase of an update at launch through the real QVFileIndexer
// (with its crawler and extractor helpers) on a fresh index, alone and while clients search
// through the query port without pause. Prints, per run, the content phase's time and its
// ratio to the run alone, the search latency the clients saw (p50, p99, max) and the searches
// answered, and whether every file is found afterwards.
//
//   search_load_bench [--files N] [--clients N[,N...]] [--extractors N] [--timeout S] [--keep]
// files: generated notes (default 20,000) of words drawn from the search benchmarks'
// vocabulary (its most frequent word, "kaka", is in most of them), each with "notebook" and a
// word of its own; clients: the runs (default 0,1,50).
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <mxml.h>

#include "BenchIndexer.h"
#include "BenchRoot.h"
#include "BenchWordCorpus.h"
#include "main/Indexer.h"
#include "core/LocationRecords.h"
#include "tests/support/IndexerLauncher.h"
#include "tests/support/QuorvalTestClient.h"
#include "bedrock/CUTFConverter.h"
#include "quorvalopen/XMLHelper.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::IndexerLauncher;
using testsupport::QuorvalTestClient;
using testsupport::ReceivedReply;

namespace {

const char* kLoginKey = "search-load-key";

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double At(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string OwnWord(int i) {
  char word[32];
  std::snprintf(word, sizeof word, "ownword%05d", i);
  return word;
}

void WriteNotes(const std::string& folder, int count) {
  std::mt19937 rng(41);
  benchcorpus::Corpus corpus(count, rng);
  for (int i = 0; i < count; ++i) {
    const std::string sub = folder + "/" + std::to_string(i / 500);
    if (i % 500 == 0) fs::create_directories(sub);
    std::ofstream(sub + "/note" + std::to_string(i) + ".txt")
        << "notebook " << corpus.Text(size_t(i)) << ' ' << OwnWord(i) << '\n';
  }
}

bool Login(QuorvalTestClient& client) {
  client.Send(QuorvalTestClient::Command("QuorvalQuery", "Login",
                                         {{"Tag", "1"}, {"LocalLoginKey", kLoginKey}}));
  ReceivedReply reply(client.Receive(60));
  return reply.Text("Logged") == "true";
}

// The documents a search finds (its "Document" children); -1 without an answer.
long Search(QuorvalTestClient& client, const std::string& word, int tag, int maxResults) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  mxml_node_t* search = XMLHelper::AddElement(root, "Search");
  XMLHelper::AddInt(search, "Tag", tag);
  if (maxResults > 0) XMLHelper::AddInt(search, "MaxResults", maxResults);
  XMLHelper::AddString(XMLHelper::AddElement(search, "Query"), "String", word);
  client.Send(root);
  ReceivedReply reply(client.Receive(600));
  if (!reply.tree) return -1;
  return reply.CountChildren("FoundDocuments", "Document");
}

// Clients that search without pause (a common word, then a word of one file) until stopped,
// each on its own connection and thread; they keep every search's latency.
class SearchLoad {
public:
  SearchLoad(uint16_t port, int clients, int files) {
    for (int i = 0; i < clients; ++i)
      mThreads.emplace_back([this, port, i, files] { Run(port, i, files); });
  }
  ~SearchLoad() { Stop(); }
  void Stop() {
    mStop = true;
    for (std::thread& t : mThreads)
      if (t.joinable()) t.join();
  }
  std::vector<double> Latencies() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMillis;
  }
  int Failures() const { return mFailures.load(); }

private:
  void Run(uint16_t port, int client, int files) {
    QuorvalTestClient connection;
    if (!connection.Open(port) || !Login(connection)) {
      ++mFailures;
      return;
    }
    std::vector<double> millis;
    for (int tag = 10; !mStop.load(); ++tag) {
      const std::string word = tag % 2 ? OwnWord((tag * 7919 + client) % files) : "kaka";
      const auto t = Clock::now();
      if (Search(connection, word, tag, 100) < 0) {
        ++mFailures;
        break;
      }
      millis.push_back(1000 * Seconds(t));
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mMillis.insert(mMillis.end(), millis.begin(), millis.end());
  }

  std::atomic<bool> mStop{false};
  std::atomic<int> mFailures{0};
  std::mutex mMutex;
  std::vector<double> mMillis;
  std::vector<std::thread> mThreads;
};

struct RunFigures {
  bool done = false;
  double contentSeconds = 0, updateSeconds = 0;
  std::vector<double> latencies;
  int failures = 0;
  long found = -1;    // documents of the common search afterwards
  int ownFound = 0;   // files of a sample found by their own word
  int ownAsked = 0;
};

RunFigures RunUpdate(const std::string& docs, const std::string& package, int files, int clients,
                     int extractors, double timeout) {
  RunFigures f;
  const std::string logPath = package + "/QuorvalIndexer.log";
  const auto start = Clock::now();
  IndexerLauncher launcher;
  if (!benchindexer::StartIndexerOver(launcher, docs, package, extractors, kLoginKey)) return f;
  auto results = launcher.WaitForResults(60);
  if (!results || !results->queryPort) return f;
  auto load = std::make_unique<SearchLoad>(results->queryPort, clients, files);
  double contentStart = -1;
  while (Seconds(start) < timeout) {
    const std::string log = ReadAll(logPath);
    if (contentStart < 0 && log.find("Starting indexing phase (contents") != std::string::npos)
      contentStart = Seconds(start);
    if (log.find("Finished indexing file contents of") != std::string::npos) {
      f.done = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  f.updateSeconds = Seconds(start);
  f.contentSeconds = contentStart < 0 ? 0 : f.updateSeconds - contentStart;
  load->Stop();
  f.latencies = load->Latencies();
  f.failures = load->Failures();
  load.reset();
  QuorvalTestClient client;
  if (f.done && client.Open(results->queryPort) && Login(client)) {
    // The session's commit may still run: the searches wait for it.
    f.found = Search(client, "notebook", 2, 0);
    for (int i = 0; i < files; i += std::max(1, files / 200)) {
      ++f.ownAsked;
      f.ownFound += Search(client, OwnWord(i), 3, 0) == 1;
    }
  }
  client.Close();
  launcher.Terminate();
  launcher.WaitForExit(60);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 20000, extractors = 0;
  double timeout = 1800;
  bool keep = false;
  std::vector<int> runs = {0, 1, 50};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--files" && i + 1 < argc) files = std::atoi(argv[++i]);
    else if (a == "--extractors" && i + 1 < argc) extractors = std::atoi(argv[++i]);
    else if (a == "--timeout" && i + 1 < argc) timeout = std::atof(argv[++i]);
    else if (a == "--keep") keep = true;
    else if (a == "--clients" && i + 1 < argc) {
      runs.clear();
      std::stringstream list(argv[++i]);
      for (std::string n; std::getline(list, n, ',');) runs.push_back(std::atoi(n.c_str()));
    } else {
      std::fprintf(stderr, "usage: search_load_bench [--files N] [--clients N[,N...]] "
                           "[--extractors N] [--timeout S] [--keep]\n");
      return 2;
    }
  }
  const std::optional<std::string> made = benchroot::MakePrivateRoot("quorval-searchload");
  if (!made) return 2;
  const std::string root = *made;
  const std::string docs = root + "/docs";
  WriteNotes(docs, files);
  std::printf("search_load_bench: %d notes; machine load %s", files,
              ReadAll("/proc/loadavg").c_str());

  double alone = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::string package = root + "/Run" + std::to_string(r) + ".qvindex";
    const RunFigures f = RunUpdate(docs, package, files, runs[r], extractors, timeout);
    if (runs[r] == 0 && alone == 0) alone = f.contentSeconds;
    std::printf("%3d clients: content phase %.2f s%s (update %.2f s)", runs[r], f.contentSeconds,
                f.done ? "" : " NOT FINISHED", f.updateSeconds);
    if (alone > 0 && runs[r] > 0) std::printf(", %.2f x alone", f.contentSeconds / alone);
    std::printf("\n");
    if (runs[r] > 0) {
      std::printf("             searches answered %zu, p50 %.1f ms, p99 %.1f ms, max %.1f ms, "
                  "failures %d\n", f.latencies.size(), At(f.latencies, 0.5),
                  At(f.latencies, 0.99), At(f.latencies, 1.0), f.failures);
    }
    std::printf("             afterwards: common word in %ld of %d files, own word of %d of %d "
                "sampled files\n", f.found, files, f.ownFound, f.ownAsked);
    std::printf("             machine load %s", ReadAll("/proc/loadavg").c_str());
    std::fflush(stdout);
  }
  if (!keep) fs::remove_all(root);
  else std::printf("kept %s\n", root.c_str());
  return 0;
}
