// The end of the indexer's connection, or of the indexer itself, ends the real crawler
// process soon, whatever the crawler is doing at that moment: a crawler that outlives its
// indexer walks on for nobody.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "WalkTestSupport.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CThread.h"
#include "testsupport/ProcessTree.h"

namespace {

using namespace walktest;

// Generous for a process that only has to notice, flush and stop; far below "never".
constexpr double kEndSeconds = 5;

std::string Root(const CrawlerTestClient& c) { return c.Folder().Join("r"); }

std::vector<std::string> Files(int count) {
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) files.push_back("d" + std::to_string(i % 40) + "/f" +
                                                  std::to_string(i) + ".txt");
  return files;
}

struct EndCase {
  const char* name;
  // Brings the crawler into the state in which its connection is to end.
  std::function<void(CrawlerTestClient&)> reach;
  bool drop;  // let go of the socket at once (else an orderly close)
};

void Idle(CrawlerTestClient&) {}

void BetweenRequests(CrawlerTestClient& client) {
  MakeTree(Root(client), {"a.txt", "b.txt"});
  SendStart(client, {.path = Root(client)});
  ASSERT_EQ("CrawlingDone", ReadUntilDone(client).back().kind);
}

void Paused(CrawlerTestClient& client) {
  MakeTree(Root(client), Files(7));
  SendStart(client, {.path = Root(client), .pauseAfter = 3, .onlyExtractable = true});
  for (int i = 0; i < 3; ++i) ASSERT_EQ("FileReference", ReadResult(client).kind);
  ASSERT_EQ("CrawlingPaused", ReadResult(client).kind);
}

// A walk far longer than the time it takes to read its first result.
void Walking(CrawlerTestClient& client) {
  MakeTree(Root(client), Files(20000));
  SendStart(client, {.path = Root(client)});
  ASSERT_EQ("FileReference", ReadResult(client).kind);
}

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class CrawlerConnectionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(CrawlerConnectionEnd, EndsTheProcessWithinSeconds) {
  CrawlerTestClient client;
  client.StartAndGreet();
  ASSERT_NO_FATAL_FAILURE(GetParam().reach(client));
  if (GetParam().drop) client.DropConnection();
  else client.CloseConnection();
  EXPECT_EQ(std::optional<int>(0), client.WaitExit(kEndSeconds)) << client.LogText();
  EXPECT_NE(std::string::npos, client.LogText().find("Stopping Crawler")) << client.LogText();
}

INSTANTIATE_TEST_SUITE_P(
    States, CrawlerConnectionEnd,
    ::testing::Values(EndCase{"Idle", Idle, false}, EndCase{"IdleDropped", Idle, true},
                      EndCase{"BetweenRequests", BetweenRequests, false},
                      EndCase{"BetweenRequestsDropped", BetweenRequests, true},
                      EndCase{"Paused", Paused, false}, EndCase{"PausedDropped", Paused, true},
                      EndCase{"Walking", Walking, false},
                      EndCase{"WalkingDropped", Walking, true}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The indexer dies (SIGKILL) while its end of the connection stays open, as when another
// process still holds it, or before it has connected at all: no end of the connection
// ever reaches the crawler, only the death of its launcher.
struct GoneCase {
  const char* name;
  bool connect;
  std::function<void(CrawlerTestClient&)> reach;
};

void PrintTo(const GoneCase& c, std::ostream* out) { *out << c.name; }

class CrawlerIndexerGone : public ::testing::TestWithParam<GoneCase> {};

TEST_P(CrawlerIndexerGone, EndsTheCrawlerAlthoughItsConnectionStaysOpen) {
  CrawlerTestClient client;
  client.LaunchThroughStandIn();
  const pid_t standIn = client.Pid();
  ASSERT_NE(0, client.Port());  // listening
  if (GetParam().connect) {
    client.Connect();
    client.Greet();
    ASSERT_NO_FATAL_FAILURE(GetParam().reach(client));
  }
  const pid_t crawler = client.CrawlerPid();
  ASSERT_GT(crawler, 0) << client.LogText();
  client.Signal(SIGKILL);
  client.WaitExit(10);
  // Never left behind, whatever the outcome.
  const auto alive = testsupport::StillAliveAfter({{crawler, "QVFileCrawler"}}, kEndSeconds);
  testsupport::KillAll(alive);
  EXPECT_TRUE(alive.empty()) << client.LogText();
  const std::string log = client.LogText();
  EXPECT_NE(std::string::npos, log.find("Indexer gone (pid=" + std::to_string(standIn) + ")"))
      << log;
  EXPECT_NE(std::string::npos, log.find("Stopping Crawler")) << log;
}

// A variable of the environment that names a process long gone as the launcher (left by
// some older launcher up the tree) is no launcher: the crawler serves its indexer on.
TEST(CrawlerLauncher, AStaleLauncherVariableDoesNotEndTheCrawler) {
  CProcessServices& processes = CProcessServices::GetProcessServices();
  const pid_t ended = processes.Launch(CFileSpec("/bin/true"), {}, false);
  ASSERT_TRUE(processes.WaitForExit(ended, 10 * 1000000LL));
  ::setenv("QUORVAL_LAUNCHER_PID", std::to_string(ended).c_str(), 1);
  CrawlerTestClient client;
  client.StartAndGreet();
  ::unsetenv("QUORVAL_LAUNCHER_PID");
  CThread::Sleep(kEndSeconds / 2);  // many turns of the crawler's main loop
  MakeTree(Root(client), {"a.txt", "b.txt"});
  SendStart(client, {.path = Root(client)});
  EXPECT_EQ("CrawlingDone", ReadUntilDone(client).back().kind) << client.LogText();
  EXPECT_EQ(client.LogText().find("Indexer gone"), std::string::npos) << client.LogText();
}

INSTANTIATE_TEST_SUITE_P(
    States, CrawlerIndexerGone,
    ::testing::Values(GoneCase{"BeforeItConnected", false, Idle},
                      GoneCase{"Idle", true, Idle}, GoneCase{"Paused", true, Paused},
                      GoneCase{"Walking", true, Walking}),
    [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

}  // namespace
