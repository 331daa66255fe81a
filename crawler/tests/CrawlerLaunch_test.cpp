// The real QVFileCrawler from its start: arguments, params file, results file, log and name.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "CrawlerTestClient.h"

namespace {

using crawlertest::CrawlerTestClient;
namespace fs = std::filesystem;

class FewArguments : public ::testing::TestWithParam<int> {};

TEST_P(FewArguments, ExitAtOnceWithoutLogOrResults) {
  CrawlerTestClient client;
  // LaunchWithArgs does not write the params file as Launch does, so it is put there by hand;
  // finding it again after the exit shows that it was not consumed.
  client.Folder().WriteFile("QuorvalCrawlerParams", client.DefaultParams());
  std::vector<std::string> args;
  if (GetParam() >= 1) args.push_back(client.ParamsPath());
  // With fewer than two arguments LaunchWithArgs creates no results file either, so its absence
  // below is a real check of the crawler.
  client.LaunchWithArgs(args);
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
  EXPECT_FALSE(fs::exists(client.LogPath()));
  EXPECT_FALSE(fs::exists(client.ResultsPath()));
  EXPECT_TRUE(fs::exists(client.ParamsPath())) << "the params file is not even read";
}

INSTANTIATE_TEST_SUITE_P(Counts, FewArguments, ::testing::Values(0, 1));

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(CrawlerStart, ReadsAndDeletesParamsWritesPortAndStartsItsLog) {
  CrawlerTestClient client;
  // A log under this name is expected to be gone after the start; the run itself logs to another
  // file.
  client.Folder().WriteFile("Test.qvindex/QuorvalCrawler.log", "old log\n");
  client.Launch(client.DefaultParams());
  // Waiting for the port bytes orders this test: the files below can be checked only once the
  // start has got that far.
  std::string bytes = client.WaitForResults();
  ASSERT_EQ(2u, bytes.size());
  // Each byte goes through uint8_t because a signed char would spread its sign over the high byte;
  // 0x70 0x11 gives 0x1170, which is 4464.
  uint16_t port = uint16_t(uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8));  // little-endian
  EXPECT_NE(0, port);
  EXPECT_FALSE(fs::exists(client.ParamsPath()));
  EXPECT_FALSE(fs::exists(client.IndexPath() + "/QuorvalCrawler.log"));

  std::string log = client.LogText();
  EXPECT_EQ(std::string(71, '>'), FirstLine(log));
  std::string starting =
      "Starting Crawler 8.6.2 build 3247 (pid=" + std::to_string(client.Pid()) + ")\n";
  EXPECT_NE(std::string::npos, log.find(starting)) << log;

  // The port is really served: a client can connect and be greeted.
  client.Connect();
  client.Greet();
  client.CloseConnection();
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
}

TEST(CrawlerStart, EveryRunAppendsToTheLogWithItsOwnBanner) {
  CrawlerTestClient client;
  client.Folder().WriteFile("Test.qvindex/QuorvalCrawlerOnly.log", "earlier run\n");
  client.Launch(client.DefaultParams());
  ASSERT_EQ(2u, client.WaitForResults().size());
  std::string log = client.LogText();
  // Position 0 proves that the old line is still first and the new banner follows it directly:
  // appended, not truncated.
  EXPECT_EQ(0u, log.find("earlier run\n" + std::string(71, '>') + "\n")) << log;
}

// Only a hint: the socket is closed again, so another process can take the port before the crawler
// does. If socket() fails, bind fails too and the port counts as not free.
bool PortIsFree(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

TEST(CrawlerStart, ThePortLineKeepsItsLow16Bits) {
  if (!PortIsFree(4464)) GTEST_SKIP() << "port 4464 is in use on this machine";
  CrawlerTestClient client;
  // 70000 - 65536 = 4464, the part that fits in 16 bits.
  client.Launch("70000\n\n" + client.IndexPath() + "\n0\n");
  EXPECT_EQ(4464, client.Port());
}

TEST(CrawlerStart, APortInUseEndsTheProcessWithoutResults) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the zeroed address is 0, so the system chooses a free one; getsockname below reads
  // back which.
  ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, listen(fd, 1));
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  CrawlerTestClient client;
  client.Launch(std::to_string(ntohs(address.sin_port)) + "\n\n" + client.IndexPath() + "\n0\n");
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
  // The listener has to stay open until the crawler has ended, or the port would be free for it to
  // bind.
  close(fd);
  // LaunchWithArgs created the file empty, so a run without results leaves it empty, not missing.
  EXPECT_TRUE(testsupport::ReadWholeFile(client.ResultsPath()).empty());
  std::string log = client.LogText();
  EXPECT_NE(std::string::npos, log.find("CrawlerCommandReceiver::Run exception:")) << log;
  EXPECT_NE(std::string::npos, log.find("class=NetC")) << log;
  EXPECT_NE(std::string::npos, log.find("Stopping Crawler (pid=")) << log;
}

TEST(CrawlerStart, AMissingIndexFolderIsReportedToTheFallbackLogAndEndsTheProcess) {
  CrawlerTestClient client;
  const std::string missing = client.Folder().Join("no such folder/X.qvindex");
  client.Launch("0\n\n" + missing + "\n0\n");
  std::optional<int> status = client.WaitExit();
  // Having a value also rules out a timeout and death by a signal, for which WaitExit returns
  // nullopt.
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(0, *status);
  EXPECT_TRUE(testsupport::ReadWholeFile(client.ResultsPath()).empty());
  // The spawned crawler inherits this environment, so both processes see the same data folder.
  const char* data = getenv("XDG_DATA_HOME");
  ASSERT_NE(nullptr, data);
  std::string fallback =
      testsupport::ReadWholeFile(std::string(data) + "/Quorval/QuorvalCrawler temp.log");
  EXPECT_NE(std::string::npos, fallback.find("### HIERARCHICAL EXCEPTION CAUGHT ###"))
      << fallback;
}

TEST(CrawlerStart, AResultsFileThatCannotBeWrittenEndsTheProcessAfterItsReport) {
  CrawlerTestClient client;
  client.Folder().WriteFile("QuorvalCrawlerParams", client.DefaultParams());
  // The index folder exists here, so the failure can be reported in the usual log.
  client.LaunchWithArgs({client.ParamsPath(), client.Folder().Join("no such folder/results")});
  EXPECT_EQ(std::optional<int>(0), client.WaitExit());
  std::string log = client.LogText();
  EXPECT_NE(std::string::npos, log.find("Crawler::WriteResultFile exception:")) << log;
  EXPECT_NE(std::string::npos, log.find("Stopping Crawler (pid=")) << log;
}

TEST(CrawlerStart, WithoutParamsFileThereIsNoIndexFolderToLogInAndTheProcessEnds) {
  CrawlerTestClient client;
  client.LaunchWithArgs({client.ParamsPath(), client.ResultsPath()});
  std::optional<int> status = client.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(0, *status);
  EXPECT_TRUE(testsupport::ReadWholeFile(client.ResultsPath()).empty());
}

// --- Process display name -----------------------------------------------------------------

std::string CommandLineOf(pid_t pid) {
  // The kernel separates the arguments with NULs. Those at the end are dropped first, so that no
  // trailing blanks spoil the comparison.
  std::string raw = testsupport::ReadWholeFile("/proc/" + std::to_string(pid) + "/cmdline");
  while (!raw.empty() && raw.back() == '\0') raw.pop_back();
  for (char& c : raw)
    if (c == '\0') c = ' ';
  return raw;
}

// keepFlag becomes the fourth line of the params file; with "1" the command line stays as
// launched.
struct NameCase {
  const char* label;
  const char* indexFolder;
  const char* keepFlag;
  const char* expected;  // null: the command line is left alone
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class ProcessName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProcessName, ShowsTheIndexName) {
  const NameCase& c = GetParam();
  CrawlerTestClient client(c.indexFolder);
  client.Launch("0\n\n" + client.IndexPath() + "\n" + c.keepFlag + "\n");
  // The command line is read only after the port is out; right after the spawn it could still be
  // the original one.
  ASSERT_EQ(2u, client.WaitForResults().size());
  std::string commandLine = CommandLineOf(client.Pid());
  if (c.expected) {
    EXPECT_EQ(c.expected, commandLine);
  } else {
    EXPECT_EQ(CrawlerTestClient::CrawlerProgram() + " " + client.ParamsPath() + " " +
                  client.ResultsPath(),
              commandLine);
  }
}

// The extension is dropped from the name shown, but a folder called just ".qvindex" has nothing
// before it and is shown whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessName,
    ::testing::Values(NameCase{"MainIndex", "Main Index.qvindex", "0",
                               "Quorval Crawler (Main Index)"},
                      NameCase{"OnlyExtension", ".qvindex", "0", "Quorval Crawler (.qvindex)"},
                      NameCase{"KeepFlag", "Main Index.qvindex", "1", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
