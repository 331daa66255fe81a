// Client threads and the commands the receiver answers itself: session log lines, compression,
// StartTLS, the admin gate, the login test, the cached status and settings, the reply path and
// the rule that the local administrator's leaving stops the indexer.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/QuorvalTestClient.h"
#include "tests/support/QuorvalTestService.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

using testsupport::QuorvalTestClient;
using testsupport::QuorvalTestService;
using testsupport::WaitUntil;

namespace {

using Reply = testsupport::ReceivedReply;

// A connected, handshaken client and its receiver.
struct Session {
  QuorvalTestService& service;
  QuorvalTestClient client;
  QuorvalCommandReceiver* receiver = nullptr;
  // Failures are recorded with EXPECT because gtest's ASSERT macros cannot be used in a
  // constructor. The receiver pointer stays null if no client registered, and MakeAdmin and the
  // tests dereference it.
  explicit Session(QuorvalTestService& s) : service(s) {
    EXPECT_TRUE(client.Open(service.Port()));
    // Waits for exactly one registered client, so a Session needs a service that has no other
    // connection open.
    EXPECT_TRUE(WaitUntil([&] { return service.Clients().size() == 1; }));
    if (!service.Clients().empty()) receiver = service.Clients().front();
  }
  // A round trip behind everything sent so far: the receiver has handled (and queued) all of
  // it once the answer is back.
  void Sync() {
    client.Send(QuorvalTestClient::Command("QuorvalQuery", "GetSearchProgress"));
    // Takes the next reply on the connection, so replies due earlier must be read before Sync is
    // called. Only the root is checked, and the refusal before login has the same root, so it
    // works with or without a login.
    Reply reply(client.Receive());
    EXPECT_EQ(reply.Root(), "QuorvalQueryResult");
  }
  // Sets both flags directly on the server's receiver, so a test gets admin rights without a login
  // exchange.
  void MakeAdmin() {
    receiver->SetLoggedIn(true);
    receiver->SetAdmin(true);
  }
};

// Keeps the document order and any duplicates, and skips nodes that are not elements, such as
// whitespace text. Comparing the result with a list therefore checks the order of the children as
// well as their presence.
std::vector<std::string> ChildNames(mxml_node_t* node) {
  std::vector<std::string> names;
  for (mxml_node_t* child = mxmlGetFirstChild(node); child; child = mxmlGetNextSibling(child)) {
    if (mxmlGetType(child) == MXML_ELEMENT) names.push_back(mxmlGetElement(child));
  }
  return names;
}

// Matches whole entries, not parts of them: "0 Quit" is found only if an entry is exactly that
// text.
bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

TEST(ServiceSessionTest, ConnectAndCloseLogsBothThreadsInPairs) {
  QuorvalTestService service;
  {
    QuorvalTestClient client;
    ASSERT_TRUE(client.Open(service.Port()));
    // The receiver must be counted before the scope closes the client, so that the close ends a
    // session that had really begun.
    ASSERT_TRUE(WaitUntil(
        [&] { return service.indexer.Parts().service.Clients().CountQuorvalCommandReceivers() == 1; }));
  }
  // The stop lines are expected in the log only once no receiver is alive, so the log is copied
  // after this wait.
  ASSERT_TRUE(WaitUntil([] { return QuorvalCommandReceiver::LiveCount() == 0; }));
  const std::string log = service.Log();
  EXPECT_TRUE(std::regex_search(log, std::regex("command receiver thread 0x[0-9a-f]{16} started \\(1 threads\\)\n"))) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("command receiver thread 0x[0-9a-f]{16} stopped \\(0 threads still running\\)\n"))) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("result sender thread 0x[0-9a-f]{16} started\n")));
  EXPECT_TRUE(std::regex_search(log, std::regex("result sender thread 0x[0-9a-f]{16} stopped\n")));
  // Compares first occurrences. If the sender were never logged, find would give npos, the largest
  // size_t, and the check would fail.
  EXPECT_LT(log.find("result sender thread"), log.find("stopped (0 threads"));
}

TEST(ServiceSessionTest, CompressionFollowsTheLastKnownMethodAndStartTLSAnswersFalse) {
  QuorvalTestService service;
  Session session(service);
  // Returns the compression method that came with the reply to a fresh progress request. The
  // starting value of -1 equals none of the expected methods, so a method that was never filled in
  // cannot pass.
  auto progressMethod = [&] {
    session.client.Send(QuorvalTestClient::Command("QuorvalQuery", "GetSearchProgress"));
    int method = -1;
    Reply reply(session.client.Receive(10, &method));
    EXPECT_EQ(reply.Root(), "QuorvalQueryResult");
    return method;
  };
  // Reads no reply, because none is expected. The next progressMethod call shows the effect, and
  // its root check would fail if this command had sent an answer of its own.
  auto enable = [&](const char* name) {
    mxml_node_t* command = mxmlNewElement(MXML_NO_PARENT, "EnableCompression");
    XMLHelper::AddString(command, "Method", name);
    session.client.Send(command);
  };
  // The number is 0 before any command, 2 after "zstd" and 1 after "bzip2".
  EXPECT_EQ(progressMethod(), 0);
  enable("zstd");
  EXPECT_EQ(progressMethod(), 2);
  enable("snappy");  // unknown: the previous method stays
  EXPECT_EQ(progressMethod(), 2);
  enable("bzip2");
  EXPECT_EQ(progressMethod(), 1);

  session.client.Send(mxmlNewElement(MXML_NO_PARENT, "StartTLS"));
  Reply tls(session.client.Receive());
  EXPECT_EQ(tls.Root(), "StartingTLS");
  EXPECT_EQ(XMLHelper::GetOwnText(tls.tree), "false");
  EXPECT_EQ(progressMethod(), 1);  // the connection goes on in clear

  session.client.Send(mxmlNewElement(MXML_NO_PARENT, "EnableBinaryDates"));
  // No reply is read for this command, so the test polls the receiver's flag until its thread has
  // handled it.
  EXPECT_TRUE(WaitUntil([&] { return session.receiver->BinaryDates(); }));
}

struct GateCase {
  const char* command;
  const char* tag;  // nullptr: no "Tag"
};

class AdminGateTest : public ::testing::TestWithParam<GateCase> {};

// The session never calls MakeAdmin, so each command arrives without admin rights. The document is
// built by hand because "Tag" must be left out entirely when the case has none.
TEST_P(AdminGateTest, WithoutAdminRightsEveryAdminCommandIsRefusedAndNothingQueued) {
  QuorvalTestService service;
  Session session(service);
  mxml_node_t* document = mxmlNewElement(MXML_NO_PARENT, "QuorvalAdmin");
  mxml_node_t* command = XMLHelper::AddElement(document, GetParam().command);
  if (GetParam().tag) XMLHelper::AddString(command, "Tag", GetParam().tag);
  session.client.Send(document);
  Reply reply(session.client.Receive());
  ASSERT_EQ(reply.Root(), "QuorvalAdminResult");
  mxml_node_t* result = QuorvalTestClient::Find(reply.tree, "Result");
  ASSERT_NE(result, nullptr);
  // The refusal echoes "Tag" first and only if the command had one: tag "7" gives Tag and Success,
  // no tag gives Success alone.
  const std::vector<std::string> expected =
      GetParam().tag ? std::vector<std::string>{"Tag", "Success"} : std::vector<std::string>{"Success"};
  EXPECT_EQ(ChildNames(result), expected);
  if (GetParam().tag) {
    EXPECT_EQ(reply.Text("Tag"), GetParam().tag);
  }
  EXPECT_EQ(reply.Text("Success"), "false");
  // Looked at after the refusal has arrived, so the command has already been dealt with by then.
  EXPECT_TRUE(service.DrainActions().empty());
}

// "GetSettings" runs with and without a tag to cover both shapes of the refusal.
INSTANTIATE_TEST_SUITE_P(Commands, AdminGateTest,
                         ::testing::Values(GateCase{"GetSettings", "7"}, GateCase{"GetSettings", nullptr},
                                           GateCase{"GetIndexStatus", "12"},
                                           GateCase{"SetSettings", "1"}, GateCase{"Quit", nullptr}));

TEST(ServiceSessionTest, ProgressAndAbortBeforeLoginGetTheLoginRefusal) {
  QuorvalTestService service;
  // Users are defined for the index: a login is needed.
  StarterSettings& settings = service.indexer.Parts().service.Starter();
  // The settings are read first, because the lines below change the first source and need it to
  // exist.
  settings.ReadStarterSettings();
  settings.Users().push_back({1, "ann", "", "hash", false, false});
  // The 1 is the ID of the user added above; this ties that user to the source.
  settings.Sources().front().UserIDs.push_back(1);
  // The launched index has to be this source's, or the user defined for it would not matter to the
  // session.
  service.indexer.Parts().launch.IndexPath = settings.Sources().front().Path;
  Session session(service);
  for (const char* command : {"GetSearchProgress", "AbortSearch"}) {
    session.client.Send(QuorvalTestClient::Command("QuorvalQuery", command, {{"Tag", "9"}}));
    Reply reply(session.client.Receive());
    ASSERT_EQ(reply.Root(), "QuorvalQueryResult") << command;
    ASSERT_NE(QuorvalTestClient::Find(reply.tree, "LoginResult"), nullptr);
    EXPECT_EQ(reply.Text("Tag"), "9");
    EXPECT_EQ(reply.Text("Logged"), "false");
    EXPECT_EQ(reply.Text("Admin"), "false");
    EXPECT_EQ(reply.Text("Error"), "3000");
  }
  // Once logged in, progress is answered at once and an abort is handed to the search.
  session.receiver->SetLoggedIn(true);
  // No reply is read for the abort. The next one received must carry tag 5, which shows that the
  // abort sent none. Commands are handled in order, so once that reply is here the tag 44 has
  // already been stored.
  session.client.Send(QuorvalTestClient::Command("QuorvalQuery", "AbortSearch", {{"AbortSearchTag", "44"}}));
  session.client.Send(QuorvalTestClient::Command("QuorvalQuery", "GetSearchProgress", {{"Tag", "5"}}));
  Reply progress(session.client.Receive());
  ASSERT_NE(QuorvalTestClient::Find(progress.tree, "SearchProgress"), nullptr);
  EXPECT_EQ(progress.Text("Tag"), "5");
  EXPECT_EQ(progress.Text("SearchProgressAction"), "0");
  EXPECT_EQ(service.indexer.Parts().service.Search().AbortSearchTag(), 44);
}

TEST(ServiceSessionTest, IndexStatusIsAnsweredAtOnceFromTheCacheAndQueued) {
  QuorvalTestService service;
  Session session(service);
  session.MakeAdmin();
  // Nobody plays the indexer thread here: the answer cannot come from it.
  session.client.Send(QuorvalTestClient::Command("QuorvalAdmin", "GetIndexStatus", {{"Tag", "4"}}));
  Reply reply(session.client.Receive());
  ASSERT_EQ(reply.Root(), "QuorvalAdminResult");
  mxml_node_t* result = QuorvalTestClient::Find(reply.tree, "Result");
  // The extra parentheses are needed: without them the preprocessor would split the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(ChildNames(result), (std::vector<std::string>{"Tag", "Success", "IndexStatus"}));
  EXPECT_EQ(reply.Text("Success"), "true");
  // Nothing has been published yet, so the element is there, as the list above proves, but empty.
  EXPECT_EQ(mxmlGetFirstChild(QuorvalTestClient::Find(reply.tree, "IndexStatus")), nullptr);

  // A status published later is what the next answer copies.
  XMLTree status(mxmlNewElement(MXML_NO_PARENT, "IndexStatus"));
  XMLHelper::AddInt(status.get(), "Status", 100);
  // The tree is moved into the cache, so the local variable must not be used after this.
  service.indexer.Parts().status.SetStatusNode(std::move(status));
  session.client.Send(QuorvalTestClient::Command("QuorvalAdmin", "GetIndexStatus"));
  Reply second(session.client.Receive());
  EXPECT_EQ(second.Text("Status"), "100");

  // The answer comes from the receiver itself and may arrive before its command is queued. The
  // round trip makes sure the second command is in the queue before it is drained.
  session.Sync();
  const auto handled = service.DrainActions();
  // An entry is the number of the action's kind, a space and the command's name. Both requests
  // were queued although both were already answered.
  EXPECT_EQ(handled, (std::vector<std::string>{"0 GetIndexStatus", "0 GetIndexStatus"}));
}

TEST(ServiceSessionTest, GetSettingsAfterSetSettingsInOneDocumentAnswersTheCopy) {
  QuorvalTestService service;
  service.indexer.PrepareGetSettings();
  Session session(service);
  session.MakeAdmin();
  // Both commands share one document and nothing drains the queue meanwhile, so "GetSettings" is
  // answered while "SetSettings" is still waiting.
  mxml_node_t* document = mxmlNewElement(MXML_NO_PARENT, "QuorvalAdmin");
  mxml_node_t* set = XMLHelper::AddElement(document, "SetSettings");
  XMLHelper::AddString(set, "Tag", "1");
  XMLHelper::AddString(XMLHelper::AddElement(set, "IndexSettings"), "Marker", "from the client");
  XMLHelper::AddString(XMLHelper::AddElement(document, "GetSettings"), "Tag", "2");
  session.client.Send(document);
  Reply reply(session.client.Receive());
  // Tag 2 comes first although it was sent second; the reply to tag 1 follows only after
  // DrainActions has run the queued command.
  EXPECT_EQ(reply.Text("Tag"), "2");
  // The answer holds the client's tree as "GetSettings" always gives it: the "IndexSettings"
  // element itself, never the command that carried it.
  EXPECT_EQ(QuorvalTestClient::Find(reply.tree, "SetSettings"), nullptr);
  mxml_node_t* copy = QuorvalTestClient::Find(reply.tree, "IndexSettings");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(QuorvalTestClient::Text(copy, "Marker"), "from the client");

  // The queued SetSettings is not applied: it is refused and the cache is rebuilt from the
  // live settings, never left holding the rejected copy.
  EXPECT_EQ(service.DrainActions(), (std::vector<std::string>{"0 SetSettings"}));
  Reply refusal(session.client.Receive());
  EXPECT_EQ(refusal.Text("Tag"), "1");
  EXPECT_EQ(refusal.Text("Success"), "false");
  const XMLTree cached = service.indexer.CopySettingsNode();
  EXPECT_STREQ(mxmlGetElement(cached.get()), "IndexSettings");
}

TEST(ServiceSessionTest, QueuedCommandsAreActionsAndTheirRepliesReachTheSender) {
  QuorvalTestService service;
  Session session(service);
  // Logged in but not admin: these are query commands, which need no admin rights.
  session.receiver->SetLoggedIn(true);
  mxml_node_t* document = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  XMLHelper::AddString(XMLHelper::AddElement(document, "GetSearchProgress"), "Tag", "1");
  mxml_node_t* search = XMLHelper::AddElement(document, "Search");
  XMLHelper::AddString(search, "Tag", "2");
  XMLHelper::AddString(XMLHelper::AddElement(search, "Query"), "String", "word");
  session.client.Send(document);
  Reply first(session.client.Receive());  // answered by the receiver, before the search runs
  EXPECT_NE(QuorvalTestClient::Find(first.tree, "SearchProgress"), nullptr);
  // A document of any other root is ignored.
  session.client.Send(QuorvalTestClient::Command("QuorvalQueryResult", "Search"));
  // Makes sure the ignored document has been handled before the drain. Had its "Search" been
  // queued, the list below would hold two entries.
  session.Sync();
  // Draining also runs the search, so its reply can be received only after this line.
  EXPECT_EQ(service.DrainActions(), (std::vector<std::string>{"1 Search"}));
  Reply second(session.client.Receive());
  // No indexed location: the search answers its error.
  mxml_node_t* failure = QuorvalTestClient::Find(second.tree, "FoundDocuments");
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(QuorvalTestClient::Text(failure, "Tag"), "2");
  EXPECT_EQ(QuorvalTestClient::Text(failure, "Error"), "2");
  EXPECT_EQ(QuorvalTestClient::Find(second.tree, "Document"), nullptr);  // nothing invented
}

TEST(ServiceSessionTest, ReplyForAClientThatLeftIsDropped) {
  QuorvalTestService service;
  // Holds the address of a receiver that no longer exists when it is used, so it must never be
  // dereferenced here.
  void* gone = nullptr;
  {
    Session session(service);
    gone = session.receiver;
  }
  ASSERT_TRUE(WaitUntil([] { return QuorvalCommandReceiver::LiveCount() == 0; }));
  // Sent twice, once with the listener running and once after it has stopped. There is nothing to
  // compare afterwards: the test passes if both calls return.
  service.indexer.Parts().service.Clients().PutClientReply(
      gone, XMLTree(mxmlNewElement(MXML_NO_PARENT, "QuorvalQueryResult")));
  service.StopListener();
  service.indexer.Parts().service.Clients().PutClientReply(
      gone, XMLTree(mxmlNewElement(MXML_NO_PARENT, "QuorvalQueryResult")));
}

struct LeaveCase {
  bool admin;
  bool keepRunning;
  bool quits;
};

class LeaveTest : public ::testing::TestWithParam<LeaveCase> {};

// The indexer quits only for an admin whose source does not have KeepRunning set. From the case
// {true, false}, which quits, changing either value alone gives one that does not.
TEST_P(LeaveTest, OnlyTheLocalAdministratorsLeavingStopsTheIndexer) {
  QuorvalTestService service;
  StarterSettings& settings = service.indexer.Parts().service.Starter();
  settings.ReadStarterSettings();
  settings.Sources().front().KeepRunning = GetParam().keepRunning;
  // Makes the service's index the source whose KeepRunning was just set, so that the setting
  // applies to this session.
  service.indexer.Parts().service.SetIndexID(settings.Sources().front().ID);
  {
    Session session(service);
    if (GetParam().admin) session.MakeAdmin();
    session.client.SendRaw("\n");  // not a stream header: the session ends
    EXPECT_TRUE(session.client.WaitForEnd()) << "the session must end at a line that is no stream header";
  }
  // Whatever the leaving client queues must be there before the drain, so the test first waits
  // until its receiver is gone.
  ASSERT_TRUE(WaitUntil([] { return QuorvalCommandReceiver::LiveCount() == 0; }));
  const auto handled = service.DrainActions();
  EXPECT_EQ(Contains(handled, "0 Quit"), GetParam().quits);
  // Read after the drain, which is what handles the queued "Quit".
  EXPECT_EQ(service.indexer.QuitRequested(), GetParam().quits);
}

INSTANTIATE_TEST_SUITE_P(Clients, LeaveTest,
                         ::testing::Values(LeaveCase{true, false, true},
                                           LeaveCase{false, false, false},
                                           LeaveCase{true, true, false}));

// The last client's leave is an action of the indexer thread only for an indexer started to
// update at launch (which may then end there).
class LastClientTest : public ::testing::TestWithParam<bool> {};

TEST_P(LastClientTest, LastClientLeavingIsAnActionOnlyAfterAnUpdateAtLaunch) {
  QuorvalTestService service;
  // Set before the client connects, so the whole session runs under this value.
  service.indexer.Parts().launch.UpdateAtLaunch = GetParam();
  {
    Session session(service);
    session.client.SendRaw("\n");  // not a stream header: the session ends
    EXPECT_TRUE(session.client.WaitForEnd()) << "the session must end at a line that is no stream header";
  }
  ASSERT_TRUE(WaitUntil([] { return QuorvalCommandReceiver::LiveCount() == 0; }));
  const auto handled = service.DrainActions();
  // The entry is the kind's number and a space with nothing after it, because this action carries
  // no command name. Contains compares whole entries, so the trailing space is needed.
  EXPECT_EQ(Contains(handled, std::to_string(int32_t(IndexerAction::Kind::kClientLeft)) + " "), GetParam());
}

INSTANTIATE_TEST_SUITE_P(UpdateAtLaunch, LastClientTest, ::testing::Bool());

// A client that leaves with many replies still queued never stops the indexer through the
// exception-burst rule: its broken connection is reported at most once.
TEST(ServiceSessionTest, ClientLeavingWithQueuedRepliesIsReportedAtMostOnce) {
  QuorvalTestService service;
  {
    Session session(service);
    mxml_node_t* document = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    // 200 commands with 2000 characters of padding make a document of over 400,000 bytes. The
    // client then closes without reading a single reply.
    for (int i = 0; i < 200; ++i) {
      mxml_node_t* progress = XMLHelper::AddElement(document, "GetSearchProgress");
      XMLHelper::AddString(progress, "Padding", std::string(2000, 'x'));
    }
    session.client.Send(document);
  }
  ASSERT_TRUE(WaitUntil([] { return QuorvalCommandReceiver::LiveCount() == 0; }));
  service.DrainActions();
  const std::string log = service.Log();
  size_t reports = 0;
  for (size_t at = log.find("QRSn"); at != std::string::npos; at = log.find("QRSn", at + 1)) ++reports;
  // Zero is allowed too, since the client may leave without any send failing.
  EXPECT_LE(reports, 1u) << log;
  EXPECT_FALSE(service.indexer.QuitRequested());
}
