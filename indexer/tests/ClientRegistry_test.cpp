// The client registry on its own: the last client's leave reaches the indexer thread only
// when it matters, and replies for clients that are not connected are dropped.
#include "service/ClientRegistry.h"

#include <gtest/gtest.h>

#include <mxml.h>

#include <vector>

#include "core/IndexerAction.h"
#include "core/IndexerPort.h"

namespace {

// A port that records the actions put into it.
class RecordingPort : public IndexerPort {
public:
  CLogFile* GetLog() const override { return nullptr; }
  void PutAction(IndexerAction::Action&& action) override { actions.push_back(action.kind); }
  void PutException(std::exception* exception) override { delete exception; }
  void LogException(const HierarchicalException&, const char*) override {}
  std::vector<IndexerAction::Kind> actions;
};

struct LeaveCase {
  const char* name;
  bool lastClientMatters;
  int clientsBefore;
  bool clientLeftExpected;
};

class LastClientLeaves : public testing::TestWithParam<LeaveCase> {};

TEST_P(LastClientLeaves, TellsTheIndexerThreadOnlyWhenItMatters) {
  const LeaveCase& c = GetParam();
  RecordingPort port;
  ClientRegistry registry(port);
  registry.SetLastClientMatters([&] { return c.lastClientMatters; });
  // Receivers are only compared by address here; none is touched.
  std::vector<char> receivers(size_t(c.clientsBefore));
  for (char& r : receivers) {
    registry.AddQuorvalCommandReceiver(reinterpret_cast<QuorvalCommandReceiver*>(&r));
  }
  EXPECT_EQ(registry.CountQuorvalCommandReceivers(), c.clientsBefore);
  registry.RemoveQuorvalCommandReceiver(reinterpret_cast<QuorvalCommandReceiver*>(&receivers[0]));
  EXPECT_EQ(registry.CountQuorvalCommandReceivers(), c.clientsBefore - 1);
  const bool told = !port.actions.empty() && port.actions.back() == IndexerAction::Kind::kClientLeft;
  EXPECT_EQ(told, c.clientLeftExpected);
  EXPECT_LE(port.actions.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastClientLeaves,
    testing::Values(LeaveCase{"updateAtLaunchLastClient", true, 1, true},
                    LeaveCase{"updateAtLaunchOthersStay", true, 2, false},
                    LeaveCase{"keepsRunningAnyway", false, 1, false}),
    [](const testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

TEST(ClientRegistry, WithoutAListenerNoClientIsConnectedAndRepliesAreDropped) {
  RecordingPort port;
  ClientRegistry registry(port);
  char someone = 0;
  auto* client = reinterpret_cast<QuorvalCommandReceiver*>(&someone);
  EXPECT_FALSE(registry.ListenerRunning());
  EXPECT_FALSE(registry.ClientStillConnected(client, 1));
  EXPECT_EQ(registry.ClientPeerAddress(client), "");
  // The registry owns a tree once it is handed over, and frees it when nobody takes it.
  registry.PutClientReply(client, XMLTree(mxmlNewElement(MXML_NO_PARENT, "QuorvalQueryResult")));
  registry.PutClientReply(nullptr, nullptr);
  registry.AbortListener();  // nothing to stop
  EXPECT_TRUE(port.actions.empty());
}

}  // namespace
