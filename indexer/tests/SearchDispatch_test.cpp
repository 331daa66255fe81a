// The query dispatch through a real listener and the test client, with the test playing the
// indexer thread: index info and its challenge key, the local-key login, the login errors of
// an index with a defined user, and the answers of "Search" that need no documents (no
// location, a syntax error, no terms).
#include <mxml.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/QuorvalTestClient.h"
#include "tests/support/QuorvalTestService.h"
#include "bedrock/CCryptoServices.h"
#include "quorvalopen/XMLHelper.h"

using testsupport::QuorvalTestClient;
using testsupport::QuorvalTestService;
using testsupport::WaitUntil;

namespace {

using Reply = testsupport::ReceivedReply;

// Sends one query command, waits until the receiver has queued it (a round trip that the
// receiver answers itself), lets the indexer handle it, and returns the reply.
mxml_node_t* Ask(QuorvalTestService& service, QuorvalTestClient& client, mxml_node_t* document) {
  client.Send(document);
  mxml_node_t* sync = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  XMLHelper::AddElement(sync, "GetSearchProgress");
  client.Send(sync);
  if (mxml_node_t* answered = client.Receive(10)) mxmlDelete(answered);
  service.DrainActions();
  return client.Receive(10);
}

mxml_node_t* Query(const char* command, int tag) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  XMLHelper::AddInt(XMLHelper::AddElement(root, command), "Tag", tag);
  return root;
}

TEST(SearchDispatch, IndexInfoKeepsItsChallengeKeyPerConnection) {
  QuorvalTestService service;
  QuorvalTestClient a, b;
  ASSERT_TRUE(a.Open(service.Port()));
  ASSERT_TRUE(b.Open(service.Port()));
  Reply first(Ask(service, a, Query("GetIndexInfo", 7)));
  Reply again(Ask(service, a, Query("GetIndexInfo", 8)));
  Reply other(Ask(service, b, Query("GetIndexInfo", 9)));
  ASSERT_NE(first.Find("IndexInfo"), nullptr);
  EXPECT_EQ(first.Text("Tag"), "7");
  EXPECT_EQ(first.Text("StoreContents"), "true");
  EXPECT_EQ(first.Text("StoreRawFiles"), "false");
  EXPECT_EQ(first.Text("NumberOfIndexedFiles"), "0");
  EXPECT_EQ(first.Text("IndexMajorVersion"), "3");
  EXPECT_EQ(first.Text("IndexMinorVersion"), "0");
  EXPECT_EQ(first.Text("PathType"), "posix");
  EXPECT_NE(first.Text("LoginType"), "");
  EXPECT_FALSE(first.Text("ChallengeKey").empty());
  EXPECT_EQ(again.Text("ChallengeKey"), first.Text("ChallengeKey"));
  EXPECT_NE(other.Text("ChallengeKey"), first.Text("ChallengeKey"));
}

TEST(SearchDispatch, LocalLoginKeyGivesAdmin) {
  QuorvalTestService service;
  service.indexer.Parts().service.SetLocalLoginKey("local-key-123");
  QuorvalTestClient client;
  ASSERT_TRUE(client.Open(service.Port()));
  mxml_node_t* login = Query("Login", 3);
  mxml_node_t* command = mxmlGetFirstChild(login);
  XMLHelper::AddString(command, "LocalLoginKey", "local-key-123");
  XMLHelper::AddBool(command, "Admin", true);
  Reply reply(Ask(service, client, login));
  ASSERT_NE(reply.Find("LoginResult"), nullptr);
  EXPECT_EQ(reply.Text("Tag"), "3");
  EXPECT_EQ(reply.Text("Logged"), "true");
  EXPECT_EQ(reply.Text("Admin"), "true");
  EXPECT_EQ(reply.Text("AdminMajorVersion"), "1");
  EXPECT_EQ(reply.Text("AdminMinorVersion"), "0");
  EXPECT_EQ(reply.Text("Error"), "0");
}

// An index with a defined user needs a login: what a client without credentials, with a
// wrong password and with the right one gets.
enum class Proof { kNone, kWrong, kRight };
struct LoginCase {
  const char* name;
  const char* command;  // "Login", or a command that meets the login test
  const char* user;
  Proof proof;
  const char* logged;
  const char* error;
};

class LoginErrors : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginErrors, DefinedUserNeedsItsPassword) {
  const LoginCase& c = GetParam();
  QuorvalTestService service;
  StarterSettings::User user;
  user.ID = 1;
  user.Name = "ann";
  user.PasswordHash = "9f86d081884c7d659a2feaa0c55ad015";
  user.Admin = true;
  service.indexer.Parts().service.Starter().Users().push_back(user);
  QuorvalTestClient client;
  ASSERT_TRUE(client.Open(service.Port()));
  Reply info(Ask(service, client, Query("GetIndexInfo", 1)));
  ASSERT_EQ(info.Text("LoginType"), "2");
  const std::string challenge = info.Text("ChallengeKey");

  mxml_node_t* document = Query(c.command, 6);
  mxml_node_t* command = mxmlGetFirstChild(document);
  if (c.user[0]) XMLHelper::AddString(command, "User", c.user);
  if (c.proof == Proof::kWrong) {
    XMLHelper::AddString(command, "PasswordHash",
                         CCryptoServices::LoginDigestHex("not the password", challenge));
  } else if (c.proof == Proof::kRight) {
    XMLHelper::AddString(command, "PasswordHash",
                         CCryptoServices::LoginDigestHex(user.PasswordHash, challenge));
  }
  if (std::string(c.command) == "Search") {
    XMLHelper::AddString(XMLHelper::AddElement(command, "Query"), "String", "word");
  }
  Reply reply(Ask(service, client, document));
  ASSERT_NE(reply.Find("LoginResult"), nullptr);
  EXPECT_EQ(reply.Text("Tag"), "6");
  EXPECT_EQ(reply.Text("Logged"), c.logged);
  EXPECT_EQ(reply.Text("Error"), c.error);
  ASSERT_TRUE(WaitUntil([&] { return service.Clients().size() == 1; }));
  EXPECT_EQ(service.Clients().front()->LoggedIn(), std::string(c.logged) == "true");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginErrors,
    ::testing::Values(LoginCase{"noCredentials", "Login", "", Proof::kNone, "false", "3000"},
                      LoginCase{"searchWithoutLogin", "Search", "", Proof::kNone, "false", "3000"},
                      LoginCase{"wrongPassword", "Login", "ann", Proof::kWrong, "false", "3001"},
                      LoginCase{"unknownUser", "Login", "bob", Proof::kRight, "false", "3001"},
                      LoginCase{"rightPassword", "Login", "ann", Proof::kRight, "true", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SearchCase {
  const char* name;
  bool withLocation;
  const char* string;  // null: no "Query" element
  const char* error;   // null: no reply
};

class SearchAnswers : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchAnswers, AnswerWithoutDocuments) {
  const SearchCase& c = GetParam();
  QuorvalTestService service;
  if (c.withLocation) {
    Indexer::IndexedLocation location;
    location.Enabled = true;
    location.Path = u"/nowhere";
    service.indexer.Settings().IndexedLocations.push_back(location);
  }
  QuorvalTestClient client;
  ASSERT_TRUE(client.Open(service.Port()));
  ASSERT_TRUE(WaitUntil([&] { return service.Clients().size() == 1; }));
  service.Clients().front()->SetLoggedIn(true);
  mxml_node_t* search = Query("Search", 11);
  if (c.string) {
    XMLHelper::AddString(XMLHelper::AddElement(mxmlGetFirstChild(search), "Query"), "String",
                         c.string);
  }
  if (!c.error) {
    client.Send(search);
    // Behind the search, a second command: its answer must be the first reply.
    Reply next(Ask(service, client, Query("GetIndexInfo", 12)));
    EXPECT_EQ(next.Find("FoundDocuments"), nullptr);
    EXPECT_EQ(next.Text("Tag"), "12");
    return;
  }
  Reply reply(Ask(service, client, search));
  ASSERT_NE(reply.Find("FoundDocuments"), nullptr);
  EXPECT_EQ(reply.Text("Tag"), "11");
  EXPECT_EQ(reply.Text("Error"), c.error);
  EXPECT_EQ(reply.Find("Document"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchAnswers,
                         ::testing::Values(SearchCase{"noLocation", false, "word", "2"},
                                           SearchCase{"syntaxError", true, "\"unclosed", "1"},
                                           SearchCase{"noTerms", true, nullptr, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
