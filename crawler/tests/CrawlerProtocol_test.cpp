// The real QVFileCrawler over loopback: handshake, commands and results, and its ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "CrawlerTestClient.h"

namespace {

using crawlertest::CommandDocument;
using crawlertest::CrawlerTestClient;
using Names = std::vector<std::string>;

const std::string kStartBanner(71, '>');
const std::string kStopBanner(71, '<');

// The log ends with these lines (time stamps before them allowed), in this order.
void ExpectLogEndsWith(const std::string& log, const std::vector<std::string>& endings) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    lines.push_back(log.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_GE(lines.size(), endings.size()) << log;
  size_t first = lines.size() - endings.size();
  for (size_t i = 0; i < endings.size(); ++i) {
    const std::string& line = lines[first + i];
    const std::string& tail = endings[i];
    EXPECT_TRUE(line.size() >= tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        << "\"" << line << "\" should end with \"" << tail << "\"\n" << log;
  }
}

// An empty folder to walk: with the default "OnlyExtractable" it yields no report, so a
// request answers with its "CrawlingDone" alone.
std::string EmptyRoot(const CrawlerTestClient& c) {
  std::string path = c.Folder().Join("empty");
  mkdir(path.c_str(), 0755);
  return path;
}

std::string Pid(const CrawlerTestClient& c) { return "(pid=" + std::to_string(c.Pid()) + ")"; }

// --- Handshake -----------------------------------------------------------------------------

TEST(CrawlerHandshake, AnswersInOneWriteWithTheVersion) {
  CrawlerTestClient client;
  client.Launch(client.DefaultParams());
  client.Connect();
  client.SendLine("Hello Quorval FileCrawler");
  EXPECT_EQ(std::optional<std::string>("Welcome to Quorval FileCrawler"), client.ReadLine(20));
  EXPECT_EQ(std::optional<std::string>("1.1"), client.ReadLine(20));
  // Nothing else follows by itself: the next thing is the answer to a command.
  CommandDocument start;
  start.AddWithPath("StartCrawling", EmptyRoot(client));
  client.Send(start);
  EXPECT_EQ("CrawlingDone", client.ReadResultName());
}

struct BadGreeting {
  const char* label;
  std::function<void(CrawlerTestClient&)> send;
  bool clientCloses = false;  // then there is nothing to read back
};
void PrintTo(const BadGreeting& c, std::ostream* os) { *os << c.label; }

class CrawlerBadGreeting : public ::testing::TestWithParam<BadGreeting> {};

TEST_P(CrawlerBadGreeting, ClosesWithoutAWordAndTheProcessEnds) {
  CrawlerTestClient client;
  client.Launch(client.DefaultParams());
  client.Connect();
  GetParam().send(client);
  if (!GetParam().clientCloses) {
    EXPECT_TRUE(client.EndsWithoutAWord());
  }
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
  ExpectLogEndsWith(client.LogText(), {"Stopping Crawler " + Pid(client), kStopBanner});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrawlerBadGreeting,
    ::testing::Values(
        BadGreeting{"OneLetterCase", [](CrawlerTestClient& c) { c.SendLine("Hello Quorval Filecrawler"); }},
        BadGreeting{"BlankLine", [](CrawlerTestClient& c) { c.SendLine(""); }},
        BadGreeting{"IndexerGreeting", [](CrawlerTestClient& c) { c.SendLine("Hello Quorval"); }},
        BadGreeting{"ClosedAtOnce", [](CrawlerTestClient& c) { c.CloseConnection(); }, true},
        // The greeting must come within 10 s; this case takes that long.
        BadGreeting{"Silence", [](CrawlerTestClient&) {}}),
    [](const auto& info) { return std::string(info.param.label); });

// After the greeting, anything but a well-formed document behind a stream header line ends
// the connection quietly, and with it the process.
struct BadStream {
  const char* label;
  std::string bytes;
};
void PrintTo(const BadStream& c, std::ostream* os) { *os << c.label; }

class CrawlerBadStream : public ::testing::TestWithParam<BadStream> {};

TEST_P(CrawlerBadStream, EndsTheConnectionQuietly) {
  CrawlerTestClient client;
  client.StartAndGreet();
  client.SendRaw(GetParam().bytes);
  EXPECT_TRUE(client.EndsWithoutAWord());
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
  std::string log = client.LogText();
  EXPECT_EQ(std::string::npos, log.find("EXCEPTION")) << log;
  ExpectLogEndsWith(log, {"Stopping Crawler " + Pid(client), kStopBanner});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrawlerBadStream,
    ::testing::Values(BadStream{"BlankLine", "\n"}, BadStream{"NotAHeaderLine", "hello\n"},
                      BadStream{"DamagedDocument", "QVXML/1 0 6 6\n<abc x"},
                      BadStream{"UnknownMethod", "QVXML/1 9 5 5\n<a/>\n"},
                      BadStream{"OversizedAnnouncement",
                                "QVXML/1 0 99999999999 99999999999\n"},
                      BadStream{"OverlongLine", std::string(300, 'x')}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Commands and results ------------------------------------------------------------------

struct CommandCase {
  const char* label;
  // Sends the documents of the case; `folder` is a path that exists.
  std::function<void(CrawlerTestClient&, const std::string& folder)> send;
  Names expected;  // the results of the case, in order
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.label; }

class CrawlerCommandResults : public ::testing::TestWithParam<CommandCase> {};

// The results of a case are followed by those of one probing "StartCrawling": since results
// leave in order, whatever the case made (or did not make) arrives before the probe's own
// "CrawlingDone", and the connection is shown to be still open.
TEST_P(CrawlerCommandResults, AnswerInOrderAndKeepTheConnection) {
  const CommandCase& c = GetParam();
  CrawlerTestClient client;
  client.StartAndGreet();
  c.send(client, EmptyRoot(client));
  CommandDocument probe;
  probe.AddWithPath("StartCrawling", EmptyRoot(client));
  client.Send(probe);
  Names got;
  for (size_t i = 0; i <= c.expected.size(); ++i) {
    std::string name = client.ReadResultName();
    ASSERT_FALSE(name.empty()) << "the connection ended after " << got.size() << " results";
    got.push_back(name);
  }
  Names expected = c.expected;
  expected.push_back("CrawlingDone");
  EXPECT_EQ(expected, got);
  client.CloseConnection();
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
}

void SendOne(CrawlerTestClient& client, const char* command) {
  CommandDocument d;
  d.Add(command);
  client.Send(d);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrawlerCommandResults,
    ::testing::Values(
        CommandCase{"StartWithOnlyPath",
                    [](CrawlerTestClient& c, const std::string& f) {
                      CommandDocument d;
                      d.AddWithPath("StartCrawling", f);
                      c.Send(d);
                    },
                    {"CrawlingDone"}},
        CommandCase{"StartThenAbortInOneDocument",
                    [](CrawlerTestClient& c, const std::string& f) {
                      CommandDocument d;
                      d.AddWithPath("StartCrawling", f);
                      d.Add("AbortCrawling");
                      c.Send(d);
                    },
                    {"CrawlingDone"}},
        CommandCase{"AbortWhileIdle",
                    [](CrawlerTestClient& c, const std::string&) { SendOne(c, "AbortCrawling"); },
                    {}},
        CommandCase{"ResumeWhileIdle",
                    [](CrawlerTestClient& c, const std::string&) { SendOne(c, "ResumeCrawling"); },
                    {}},
        CommandCase{"StartWithoutPath",
                    [](CrawlerTestClient& c, const std::string&) { SendOne(c, "StartCrawling"); },
                    {}},
        CommandCase{"UnknownCommand",
                    [](CrawlerTestClient& c, const std::string&) { SendOne(c, "Foo"); },
                    {}},
        CommandCase{"OtherRoot",
                    [](CrawlerTestClient& c, const std::string& f) {
                      CommandDocument d("CrawlerResult");
                      d.AddWithPath("StartCrawling", f);
                      c.Send(d);
                    },
                    {}},
        CommandCase{"TwoStarts",
                    [](CrawlerTestClient& c, const std::string& f) {
                      for (int i = 0; i < 2; ++i) {
                        CommandDocument d;
                        d.AddWithPath("StartCrawling", f);
                        c.Send(d);
                      }
                    },
                    {"CrawlingDone", "CrawlingDone"}},
        // Written by hand, as the transport's header line describes it: shows that the
        // damaged variants of CrawlerBadStream differ from a good one only in their damage.
        CommandCase{"HandWrittenDocument",
                    [](CrawlerTestClient& c, const std::string& f) {
                      std::string xml = "<CrawlerCommand><StartCrawling><Path>" + f +
                                        "</Path></StartCrawling></CrawlerCommand>";
                      std::string n = std::to_string(xml.size());
                      c.SendRaw("QVXML/1 0 " + n + " " + n + "\n" + xml);
                    },
                    {"CrawlingDone"}},
        CommandCase{"ThreeCommandsInOneRoot",
                    [](CrawlerTestClient& c, const std::string& f) {
                      CommandDocument d;
                      d.AddWithPath("StartCrawling", f);
                      d.Add("Foo");
                      d.AddWithPath("StartCrawling", f + "/missing");
                      c.Send(d);
                    },
                    {"CrawlingDone", "CrawlingDone"}}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Ends ------------------------------------------------------------------------------------

TEST(CrawlerEnd, ClosingTheConnectionStopsTheProcessInOrder) {
  CrawlerTestClient client;
  client.StartAndGreet();
  client.CloseConnection();
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
  std::string log = client.LogText();
  EXPECT_EQ(std::string::npos, log.find("SIGTERM"));
  ExpectLogEndsWith(log, {"Stopping Crawler " + Pid(client), kStopBanner});
}

TEST(CrawlerEnd, SigtermWhileIdleStopsWithoutCrawlingDone) {
  CrawlerTestClient client;
  client.StartAndGreet();
  client.Signal(SIGTERM);
  EXPECT_TRUE(client.EndsWithoutAWord()) << "no \"CrawlingDone\" or anything else is sent";
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
  ExpectLogEndsWith(client.LogText(),
                    {"SIGTERM " + Pid(client), "Stopping Crawler " + Pid(client), kStopBanner});
}

TEST(CrawlerEnd, SigtermBeforeAnyConnectionStopsTheProcess) {
  CrawlerTestClient client;
  client.Launch(client.DefaultParams());
  ASSERT_EQ(2u, client.WaitForResults().size());
  client.Signal(SIGTERM);
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
  ExpectLogEndsWith(client.LogText(),
                    {"SIGTERM " + Pid(client), "Stopping Crawler " + Pid(client), kStopBanner});
}

// --- Peers -----------------------------------------------------------------------------------

// A loopback peer of another Unix user is closed without a word, and the crawler goes on
// waiting for its own indexer.
TEST(CrawlerPeer, ALoopbackPeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "switching users needs root";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  CrawlerTestClient client;
  client.Launch(client.DefaultParams());
  uint16_t port = client.Port();
  ASSERT_NE(0, port);
  // The stranger greets correctly and prints whatever it gets back.
  std::string command =
      "setpriv --reuid=65534 --regid=65534 --clear-groups bash -c "
      "'exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) +
      " && printf \"Hello Quorval FileCrawler\\n\" >&3 && timeout 20 cat <&3; echo \"end\"' 2>&1";
  FILE* stranger = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, stranger);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, stranger)) output += buffer;
  pclose(stranger);
  EXPECT_EQ("end\n", output) << "the stranger got an answer or could not connect";
  client.Connect();
  client.Greet();
  client.CloseConnection();
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
}

}  // namespace
