// QVIndexerLaunch: starts QVFileIndexer on one index package the way a launcher does (with
// the crawler and extractor helpers beside it, updating the index at launch), prints what its
// results file says, and stops it with SIGTERM after the given seconds (or when interrupted).
// With a search word it logs in on the query port as the local administrator, waits for the
// update to end and prints what a search for the word finds. A helper for the demo and for
// trying the indexer by hand.
//
// usage: QVIndexerLaunch <index package path> [seconds, default 0 = until Ctrl-C] [word]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "tests/support/IndexerLauncher.h"
#include "tests/support/QuorvalTestClient.h"
#include "quorvalopen/XMLHelper.h"

namespace {
volatile std::sig_atomic_t sInterrupted = 0;
void OnInterrupt(int) { sInterrupted = 1; }

constexpr const char* kLoginKey = "demo-login-key";

using testsupport::QuorvalTestClient;

struct Tree {
  mxml_node_t* tree;
  ~Tree() {
    if (tree) mxmlDelete(tree);
  }
};

// The next reply that holds `element`; null when the connection gave none.
mxml_node_t* Expect(QuorvalTestClient& client, const char* element) {
  for (int i = 0; i < 50; ++i) {
    mxml_node_t* tree = client.Receive(30);
    if (!tree) return nullptr;
    if (QuorvalTestClient::Find(tree, element)) return tree;
    mxmlDelete(tree);
  }
  return nullptr;
}

// Logs in, waits (at most `seconds`) for the update started at launch to end, then prints the
// documents a search for `word` finds. False when the indexer did not answer.
// The client stays connected afterwards: the local administrator leaving would stop the
// indexer.
bool SearchWhenUpdated(QuorvalTestClient& client, uint16_t port, const std::string& word,
                       int64_t startTime, double seconds) {
  try {
    if (!client.Open(port)) return false;
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* login = XMLHelper::AddElement(root, "Login");
    XMLHelper::AddString(login, "LocalLoginKey", kLoginKey);
    XMLHelper::AddBool(login, "Admin", true);
    client.Send(root);
    Tree logged{Expect(client, "LoginResult")};
    if (QuorvalTestClient::Text(logged.tree, "Logged") != "true") return false;

    // Idle, with an update that ended after the launch.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      client.Send(QuorvalTestClient::Command("QuorvalAdmin", "GetIndexStatus"));
      Tree status{Expect(client, "IndexStatus")};
      mxml_node_t* element = QuorvalTestClient::Find(status.tree, "IndexStatus");
      int64_t lastUpdate = 0;
      XMLHelper::GetDateTime(element, "LastUpdateDate", lastUpdate);
      if (QuorvalTestClient::Text(element, "Status") == "100" && lastUpdate >= startTime) break;
      if (sInterrupted || std::chrono::steady_clock::now() >= end) {
        std::printf("the update did not end within %.0f s\n", seconds);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* search = XMLHelper::AddElement(root, "Search");
    XMLHelper::AddInt(search, "Tag", 1);
    XMLHelper::AddString(XMLHelper::AddElement(search, "Query"), "String", word);
    client.Send(root);
    Tree found{Expect(client, "FoundDocuments")};
    mxml_node_t* documents = QuorvalTestClient::Find(found.tree, "FoundDocuments");
    if (!documents) return false;
    std::string lines;
    int count = 0;
    for (mxml_node_t* d = mxmlGetFirstChild(documents); d; d = mxmlGetNextSibling(d)) {
      if (mxmlGetType(d) != MXML_ELEMENT || std::string(mxmlGetElement(d)) != "Document") continue;
      ++count;
      lines += "    " + QuorvalTestClient::Text(d, "Path") + "\n";
    }
    std::printf("search for \"%s\" through query port %u: %d document%s\n%s", word.c_str(),
                unsigned(port), count, count == 1 ? "" : "s", lines.c_str());
    std::fflush(stdout);
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "query port %u: %s\n", unsigned(port), e.what());
    return false;
  }
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s indexPackage [seconds]\n", argv[0]);
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 0;
  const std::string word = argc > 3 ? argv[3] : "";
  std::signal(SIGINT, OnInterrupt);
  testsupport::IndexerLauncher launcher;
  testsupport::IndexerParams params;
  const std::string programs = FolderOf(testsupport::IndexerLauncher::ProgramPath());
  params.crawlerPath = programs + "/QVFileCrawler";
  params.extractorPath = programs + "/QVFileExtractor";
  params.indexPath = argv[1];
  params.updateAtLaunch = "1";
  params.indexID = "1";
  params.localLoginKey = kLoginKey;
  const int64_t startTime = int64_t(std::time(nullptr));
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
  QuorvalTestClient client;
  if (!word.empty() && !SearchWhenUpdated(client, results->queryPort, word, startTime, 120)) {
    std::fprintf(stderr, "the indexer did not answer on its query port\n");
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!sInterrupted && (seconds <= 0 || std::chrono::steady_clock::now() < end)) {
    if (auto status = launcher.WaitForExit(0.1)) {
      std::printf("indexer ended, exit status %d\n", *status);
      return 0;
    }
  }
  launcher.Terminate();
  auto status = launcher.WaitForExit(10);
  std::printf("indexer stopped, exit status %d\n", status.value_or(-1));
  return 0;
}
