// ConnectionAdmission: the bounds on connections per peer and in all, the greeting with one
// time-out, and the rate of the per-connection log lines.
#include "service/ConnectionAdmission.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bedrock/CLogFile.h"
#include "bedrock/CNetConnection.h"
#include "testsupport/TempFolder.h"

namespace {

TEST(ConnectionAdmission, BoundsPerPeerAndInAllAndTicketsGiveTheirPlaceBack) {
  auto admission = std::make_shared<ConnectionAdmission>("Hi", "Yes\n", 2, 3);
  std::vector<std::unique_ptr<ConnectionAdmission::Ticket>> tickets;
  tickets.push_back(admission->Admit("10.0.0.1"));
  tickets.push_back(admission->Admit("10.0.0.1"));
  EXPECT_EQ(admission->Admit("10.0.0.1"), nullptr) << "a third from one peer";
  tickets.push_back(admission->Admit("10.0.0.2"));
  EXPECT_EQ(admission->Admit("10.0.0.3"), nullptr) << "a fourth in all";
  for (const auto& t : tickets) ASSERT_NE(t, nullptr);
  EXPECT_EQ(admission->Count(), 3u);
  EXPECT_EQ(admission->CountOf("10.0.0.1"), 2u);
  tickets.erase(tickets.begin());
  EXPECT_EQ(admission->CountOf("10.0.0.1"), 1u);
  EXPECT_NE(admission->Admit("10.0.0.3"), nullptr) << "a place was given back";
  // A ticket outlives the admission that made it (its connection outlives the listener).
  ConnectionAdmission* raw = admission.get();
  // Two tickets are still held here, so they are destroyed after the test has dropped its own
  // pointer to the admission.
  admission.reset();
  tickets.clear();
  (void)raw;
}

// The bytes in sent go out unchanged, so a case has to bring its own line end; an empty string
// means the client writes nothing.
struct GreetingCase {
  const char* label;
  std::string sent;
  bool passes;
};

class AdmissionGreeting : public ::testing::TestWithParam<GreetingCase> {};

// One thread plays both ends over loopback. Connect can come before Accept because the system
// queues connections to a listening socket. Port 0 lets the system pick a free port, which Listen
// returns.
TEST_P(AdmissionGreeting, ExactGreetingWithTrailingBlanksPassesAndIsAnswered) {
  CNetConnection listener;
  const uint16_t port = listener.Listen(false, 0, 0, 5);
  CNetConnection client;
  client.Connect("127.0.0.1", port, 5);
  std::unique_ptr<CNetConnection> server(listener.Accept(5));
  const ConnectionAdmission admission("Hello Quorval", "Welcome to Quorval\n4.2\n");
  if (!GetParam().sent.empty()) client.Write(GetParam().sent, 5);
  // In the cases without a line end the client stays open and sends nothing more, so only the time
  // limit can end this call.
  const bool passed = admission.Greet(*server, 300);
  EXPECT_EQ(passed, GetParam().passes);
  if (passed) {
    std::string a, b;
    client.ReadLine(a, 5);
    client.ReadLine(b, 5);
    // ReadLine drops the line ends, hence the two parts are joined with a bar.
    EXPECT_EQ(a + "|" + b, "Welcome to Quorval|4.2");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AdmissionGreeting,
    ::testing::Values(GreetingCase{"exact", "Hello Quorval\n", true},
                      GreetingCase{"trailing_blanks", "Hello Quorval   \n", true},
                      GreetingCase{"other_case", "hello quorval\n", false},
                      GreetingCase{"leading_blank", " Hello Quorval\n", false},
                      GreetingCase{"no_line_end_in_time", "Hello Quorval", false},
                      GreetingCase{"silent", "", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ConnectionAdmission, ConnectionLinesAreRateLimitedAndSayHowManyWereLeftOut) {
  testsupport::TempFolder folder;
  CLogFile log;
  log.OpenLogFile(CFileSpec(folder.Join("lines.log")));
  // Three times the burst, so about two thirds of the lines have to be left out.
  const int flood = int(ConnectionAdmission::kLogBurst) * 3;
  for (int i = 0; i < flood; ++i) ConnectionAdmission::LogLine(&log, "connection line %d\n", i);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // room for a few more
  ConnectionAdmission::LogLine(&log, "after the flood\n");
  const std::string text = testsupport::ReadWholeFile(folder.Join("lines.log"));
  size_t lines = 0;
  for (size_t at = text.find("connection line"); at != std::string::npos; at = text.find("connection line", at + 1)) ++lines;
  // The margin of 10 allows for lines let through again while the loop is still running.
  EXPECT_LE(lines, size_t(ConnectionAdmission::kLogBurst) + 10);
  EXPECT_GE(lines, size_t(ConnectionAdmission::kLogBurst) - 10);
  EXPECT_NE(text.find("similar log lines left out"), std::string::npos);
  EXPECT_NE(text.find("after the flood"), std::string::npos);
}

}  // namespace
