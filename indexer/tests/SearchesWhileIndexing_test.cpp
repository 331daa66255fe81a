// Clients that search without pause while a real QVFileIndexer indexes the contents of a
// folder: the update still ends, every client is answered throughout, each in the order of
// its own commands, and every file is found afterwards.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/IndexUpdateRun.h"

using testsupport::IndexUpdateRun;
using testsupport::QuorvalTestClient;
using testsupport::ReceivedReply;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;

namespace {

constexpr int kFiles = 2000;
constexpr int kClients = 20;

std::string UniqueWord(int i) {
  char word[32];
  std::snprintf(word, sizeof word, "quillet%04d", i);
  return word;
}

// A client of its own connection that sends two searches per document, one after the other,
// until told to stop, and checks that their replies come in the order it sent them.
class SearchingClient {
public:
  explicit SearchingClient(uint16_t port) : mThread([this, port] { Run(port); }) {}
  ~SearchingClient() { Stop(); }
  void Stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }
  int Answered() const { return mAnswered.load(); }
  bool Failed() const { return mFailed.load(); }
  const std::string& Failure() const { return mFailure; }

private:
  void Fail(const std::string& why) {
    mFailure = why;
    mFailed = true;
  }
  void Run(uint16_t port) {
    QuorvalTestClient client;
    if (!client.Open(port)) return Fail("no connection");
    client.Send(QuorvalTestClient::Command(
        "QuorvalQuery", "Login", {{"Tag", "1"}, {"LocalLoginKey", IndexUpdateRun::kLoginKey}}));
    ReceivedReply login(client.Receive(30));
    if (login.Text("Logged") != "true") return Fail("no login");
    for (int tag = 10; !mStop.load(); tag += 2) {
      mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
      for (int k = 0; k < 2; ++k) {
        mxml_node_t* search = XMLHelper::AddElement(root, "Search");
        XMLHelper::AddInt(search, "Tag", tag + k);
        XMLHelper::AddInt(search, "MaxResults", 100);
        XMLHelper::AddString(XMLHelper::AddElement(search, "Query"), "String",
                             k == 0 ? "marsupial" : UniqueWord(tag % kFiles));
      }
      client.Send(root);
      for (int k = 0; k < 2; ++k) {
        // A generous bound: the share keeps a search's wait far below it.
        ReceivedReply reply(client.Receive(60));
        if (!reply.tree) return Fail("no answer to tag " + std::to_string(tag + k));
        const std::string got = reply.Text("Tag");
        if (got != std::to_string(tag + k)) {
          return Fail("tag " + got + " came where " + std::to_string(tag + k) + " was due");
        }
        ++mAnswered;
      }
    }
  }

  std::atomic<bool> mStop{false};
  std::atomic<bool> mFailed{false};
  std::atomic<int> mAnswered{0};
  std::string mFailure;
  std::thread mThread;  // last: it starts at once
};

}  // namespace

TEST(SearchesWhileIndexing, ClientsSearchingWithoutPauseDoNotStopTheContentPhase) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Busy.qvindex"));
  const std::string docs = folder.Join("docs");
  ::mkdir(docs.c_str(), 0755);
  for (int i = 0; i < kFiles; ++i) {
    std::ofstream(docs + "/note" + std::to_string(i) + ".txt")
        << "A note about a marsupial of the forest, filed as " << UniqueWord(i) << ".\n";
  }
  index.WriteLocations({{docs, 0xFFFFFFFF}});

  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  std::vector<std::unique_ptr<SearchingClient>> clients;
  for (int i = 0; i < kClients; ++i)
    clients.push_back(std::make_unique<SearchingClient>(run.QueryPort()));
  // Taken by priority alone, the searches held the contents back for as long as they came.
  const bool ended = run.WaitForLog("Finished indexing file contents of", 1, 120);
  std::vector<int> answeredDuring;
  for (auto& client : clients) answeredDuring.push_back(client->Answered());
  for (auto& client : clients) client->Stop();
  ASSERT_TRUE(ended) << run.Log();
  ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 60)) << run.Log();
  for (int i = 0; i < kClients; ++i) {
    EXPECT_FALSE(clients[size_t(i)]->Failed()) << i << ": " << clients[size_t(i)]->Failure();
    EXPECT_GT(answeredDuring[size_t(i)], 0) << "client " << i << " got no answer while indexing";
  }

  EXPECT_EQ(run.Search("marsupial").size(), size_t(kFiles));
  for (int i : {0, 1, kFiles / 2, kFiles - 1}) {
    EXPECT_EQ(run.Search(UniqueWord(i)),
              std::vector<std::string>{docs + "/note" + std::to_string(i) + ".txt"});
  }
}
