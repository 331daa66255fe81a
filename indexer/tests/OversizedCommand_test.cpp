// Commands with a field over the bound (1 MB) against a real QVFileIndexer: a search for a
// query string of 15 MB, sent plain as local clients send it or zstd-compressed as remote
// ones do, and an admin command with a path of 2 MB. Each is refused as it arrives with the
// reply its client waits for ("FoundDocuments" with "Error" 3 for a search, "Success" false
// for an admin command) and one log line; the indexer's resident memory stays near idle (no
// tree of the text is ever built), and the session goes on. The figures are printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/RawClientTarget.h"

using testsupport::FramedDocument;
using testsupport::IndexUpdateRun;
using testsupport::MemoryOf;
using testsupport::QuorvalTestClient;
using testsupport::RawClientTarget;
using testsupport::ReceivedReply;
using testsupport::ResetPeakMemory;
using testsupport::SearchCommand;

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* label;
  int method;
  std::string xml;
  const char* replyElement;
  const char* refusal;  // the child telling the refusal, and its text
  const char* refusalText;
  // Above idle at most: a plain body is refused as it arrives (a chunk or two of it is read);
  // a compressed one is inflated once before it is refused, never parsed.
  double maxGrowthMB = 20;
};

}  // namespace

TEST(OversizedCommand, IsRefusedAsItArrivesWithTheReplyItsClientWaitsForAndTheSessionGoesOn) {
  RawClientTarget target("Big.qvindex", {{"a.txt", "common words here\n"}});
  ASSERT_TRUE(target.Ready()) << target.Run().Log();
  IndexUpdateRun& run = target.Run();
  ASSERT_TRUE(run.Login());  // the session stays open beside the hostile one

  const std::string huge(size_t(15) << 20, 'q');
  const Case cases[] = {
      {"15 MB query string, plain", CDataCompressor::kNone, SearchCommand(huge, 41), "FoundDocuments", "Error", "3"},
      {"15 MB query string, zstd", CDataCompressor::kZstd, SearchCommand(huge, 42), "FoundDocuments", "Error", "3", 32},
      {"query string just over 1 MB", CDataCompressor::kNone, SearchCommand(std::string((1 << 20) + 1, 'w'), 43),
       "FoundDocuments", "Error", "3"},
      {"2 MB path of an admin command", CDataCompressor::kNone,
       "<QuorvalAdmin><UpdatePath><Tag>44</Tag><Path>/" + std::string(size_t(2) << 20, 'p') +
           "</Path></UpdatePath></QuorvalAdmin>",
       "Result", "Success", "false"},
  };
  // An administrator, so that only the size refuses the admin command.
  QuorvalTestClient client;
  ASSERT_TRUE(client.Open(run.QueryPort()));
  client.Send(QuorvalTestClient::Command("QuorvalQuery", "Login",
                                         {{"Tag", "1"}, {"LocalLoginKey", IndexUpdateRun::kLoginKey}, {"Admin", "true"}}));
  {
    ReceivedReply login(client.Receive(10));
    ASSERT_EQ(login.Text("Admin"), "true");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string bytes = FramedDocument(c.method, c.xml);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double idleMB = MemoryOf(run.Pid()).RssMB();
    ASSERT_TRUE(ResetPeakMemory(run.Pid()));
    const auto start = Clock::now();
    client.SendRaw(bytes);
    ReceivedReply reply(client.Receive(10));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto memory = MemoryOf(run.Pid());
    std::printf("%s (%zu bytes sent): %s %s=%s after %.1f ms; indexer idle %.1f MB, peak %.1f MB (+%.1f)\n",
                c.label, bytes.size(), reply.Root().c_str(), c.refusal, reply.Text(c.refusal).c_str(), ms,
                idleMB, memory.PeakMB(), memory.PeakMB() - idleMB);
    ASSERT_NE(reply.Find(c.replyElement), nullptr);
    EXPECT_EQ(reply.Text("Tag"), c.xml.substr(c.xml.find("<Tag>") + 5, 2));
    EXPECT_EQ(reply.Text(c.refusal), c.refusalText);
    // No tree of the text was built; a plain one was not even held whole.
    EXPECT_LT(memory.PeakMB(), idleMB + c.maxGrowthMB);
    // The same connection goes on.
    client.Send(QuorvalTestClient::Command("QuorvalQuery", "GetIndexInfo", {{"Tag", "7"}}));
    ReceivedReply info(client.Receive(10));
    EXPECT_EQ(info.Text("Tag"), "7");
  }
  const std::string log = run.Log();
  EXPECT_NE(log.find("refusing QuorvalQuery from client 127.0.0.1: a field over 1048576 bytes (Search)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("refusing QuorvalAdmin from client 127.0.0.1: a field over 1048576 bytes (UpdatePath)"),
            std::string::npos);
  // The indexer still searches, for the other client as for this one.
  EXPECT_EQ(run.Search("common"), std::vector<std::string>{target.Docs() + "/a.txt"});
  EXPECT_EQ(run.Stop(), 0);
}
