// Latency of the indexer's query service over loopback, in process: connect + greeting, and,
// logged in as the local administrator, the round trip of a command that the client's receiver
// answers itself (no indexer thread in the way), alone and with 16 clients at once.
//   query_service_bench [roundTrips]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "main/Indexer.h"
#include "tests/support/IndexerActionLoop.h"
#include "core/IndexerAction.h"
#include "service/QuorvalCommandReceiver.h"
#include "tests/support/QuorvalTestClient.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "quorvalopen/XMLTree.h"

using Clock = std::chrono::steady_clock;
using testsupport::QuorvalTestClient;

namespace {

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void Print(const char* what, std::vector<double> samples) {
  if (samples.empty()) {
    std::printf("%-34s no samples\n", what);
    return;
  }
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return samples[size_t(q * double(samples.size() - 1))]; };
  std::printf("%-34s n=%-6zu median %8.1f us  p90 %8.1f us  p99 %8.1f us\n", what,
              samples.size(), at(0.5), at(0.9), at(0.99));
}

constexpr const char* kLoginKey = "service-bench-key";

// Opens a client and logs it in with the local login key; false when refused.
bool OpenLoggedIn(QuorvalTestClient& client, uint16_t port) {
  if (!client.Open(port)) return false;
  client.Send(QuorvalTestClient::Command("QuorvalQuery", "Login",
                                         {{"Tag", "1"}, {"LocalLoginKey", kLoginKey}, {"Admin", "true"}}));
  XMLTree reply(client.Receive());
  if (!reply) return false;
  const bool answered = QuorvalTestClient::Find(reply.get(), "LoginResult") != nullptr;
  const std::string error = QuorvalTestClient::Text(reply.get(), "Error");
  return answered && (error.empty() || error == "0");
}

// Round trips of "GetSearchProgress"; empty when the client could not log in or a reply was
// not a progress answer (then the figures would time something else).
// `ready`, when given, is waited on once logged in, so that clients start together.
std::vector<double> RoundTrips(uint16_t port, int count, std::latch* ready = nullptr) {
  std::vector<double> samples;
  QuorvalTestClient client;
  const bool loggedIn = OpenLoggedIn(client, port);
  if (ready) ready->arrive_and_wait();
  if (!loggedIn) {
    std::fprintf(stderr, "login refused: no round trips timed\n");
    return samples;
  }
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    client.Send(QuorvalTestClient::Command("QuorvalQuery", "GetSearchProgress", {{"Tag", "1"}}));
    XMLTree reply(client.Receive());
    samples.push_back(Micros(Clock::now() - start));
    if (!reply) return {};
    const bool progress = QuorvalTestClient::Find(reply.get(), "SearchProgress") != nullptr;
    if (!progress) {
      std::fprintf(stderr, "unexpected reply: no round trips timed\n");
      return {};
    }
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  const int roundTrips = argc > 1 ? std::atoi(argv[1]) : 2000;
  char folder[] = "/tmp/qvservicebench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  CLogFile log;
  log.OpenLogFile(CFileSpec(std::string(folder) + "/service.log"));
  // Left alive to the end: client threads that might still be finishing use it.
  Indexer& indexer = *new Indexer("/opt/quorval/bin/QVFileIndexer", {});
  indexer.SetLogForTest(&log);
  indexer.Parts().service.SetLocalLoginKey(kLoginKey);
  indexer.Parts().service.StartQueryListener();
  const uint16_t port = indexer.Parts().service.QueryPort();
  // The indexer thread, as its loop runs it (it answers logins and searches).
  testsupport::IndexerActionLoop indexerLoop(indexer);

  std::vector<double> connects;
  std::vector<double> greetings;
  for (int i = 0; i < 200; ++i) {
    const auto start = Clock::now();
    QuorvalTestClient client;
    client.Connect(port);
    const auto connected = Clock::now();
    if (client.Handshake() != "Welcome to Quorval\n4.2\n") break;
    connects.push_back(Micros(connected - start));
    greetings.push_back(Micros(Clock::now() - connected));
  }
  Print("connect", connects);
  Print("greeting answered", greetings);
  Print("receiver round trip, 1 client", RoundTrips(port, roundTrips));

  std::vector<std::vector<double>> perClient(16);
  std::vector<std::thread> threads;
  std::latch ready(std::ptrdiff_t(perClient.size()) + 1);
  for (auto& samples : perClient) {
    threads.emplace_back([&] { samples = RoundTrips(port, roundTrips / 4, &ready); });
  }
  ready.arrive_and_wait();  // every client logged in: the clock starts
  const auto start = Clock::now();
  for (auto& thread : threads) thread.join();
  const double seconds = Micros(Clock::now() - start) / 1e6;
  std::vector<double> all;
  for (auto& samples : perClient) all.insert(all.end(), samples.begin(), samples.end());
  Print("receiver round trip, 16 clients", all);
  std::printf("%-34s %.0f replies/s\n", "throughput, 16 clients", double(all.size()) / seconds);

  indexerLoop.Stop();
  indexer.Parts().service.AbortQueryListener();
  while (QuorvalCommandReceiver::LiveCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  indexer.SetLogForTest(nullptr);
  std::string command = std::string("rm -rf '") + folder + "'";
  return std::system(command.c_str()) == 0 ? 0 : 1;
}
