// Logins against the real indexer with the users of the starter settings file, the proof on
// the wire (a scripted server looks at it), and remembered logins in the Secret Service.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "EngineTestSupport.h"
#include "ScriptedServer.h"
#include "bedrock/CCryptoServices.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"

using enginetest::Engine;
using enginetest::SourceEvent;
using enginetest::TestIndexer;

namespace {

// Connects to `port` with the login given (none when user is null) and returns the reason the
// session ended with, or 0 once it is available.
QVDisconnectReason ConnectWith(Engine& engine, uint16_t port, const char* user,
                               const char* password, bool forceAdmin) {
  QVSourceRef server = QVAddSource(engine.center, "127.0.0.1", port, false, false, nullptr);
  // A null user and an empty one differ: null sets no login at all, while "" still sends the
  // password, as an anonymous login. The login has to be set before the connection is opened.
  if (user) QVSetSourceLogin(server, user, password, "", false);
  QVConnectSource(server, 0, forceAdmin);
  // Stands for undecided. It is also what is returned after 20 seconds without an outcome, and it
  // matches none of the reasons the tests expect.
  QVDisconnectReason reason = -1;
  engine.WaitFor(
      [&] {
        for (const SourceEvent& e : engine.Drain()) {
          if (e.source == server && e.reason != 0) reason = e.reason;
        }
        // Asked after the events, so an available session counts as success even if an earlier
        // event carried a reason.
        if (engine.Infos(server).availability == kQVAvailabilityAvailable) reason = 0;
        return reason != -1;
      },
      20);
  return reason;
}

// Returns only what the command wrote to its standard output, newlines included. The exit status
// is dropped, so a command that could not run looks the same as one that printed nothing.
std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

}  // namespace

TEST(Login, RealIndexerLoginDecisions) {
  // The function fills in the starter settings the indexer is started with. The last two arguments
  // of AddUser are administrator rights and access to this index: ann has access only, bob has
  // neither.
  TestIndexer indexer([](StarterSettingsFile& s, const std::string& index) {
    enginetest::AddUser(s, index, "ann", "right horse", false, true);
    enginetest::AddUser(s, index, "bob", "battery", false, false);  // known, not on this index
  });
  ASSERT_EQ(indexer.error, kQVErrorNone);
  // Each refusal differs from the successful last case in one respect. Ann's right password with
  // forceAdmin set is refused for the missing rights alone, and bob's password is right too, so
  // just his lack of access is left as a cause.
  struct Case {
    const char* name;
    const char* user;
    const char* password;
    bool forceAdmin;
    QVDisconnectReason reason;
  } cases[] = {
      {"no credentials", nullptr, nullptr, false, kQVReasonLoginNeeded},
      {"wrong password", "ann", "wrong", false, kQVReasonLoginFailed},
      {"administrator rights not held (3002)", "ann", "right horse", true,
       kQVReasonNotAdministrator},
      {"not allowed on this index (3004)", "bob", "battery", false, kQVReasonNotAuthorized},
      {"right password", "ann", "right horse", false, 0},
  };
  for (const Case& c : cases) {
    // A new engine for each case, because adding a host and port it already knows would return the
    // same source, with the login of the case before.
    Engine engine;
    EXPECT_EQ(ConnectWith(engine, indexer.port, c.user, c.password, c.forceAdmin), c.reason)
        << c.name;
  }
}

TEST(Login, ProofIsTheDigestOfTheStoredHashAndTheChallenge) {
  // Random for each run, so a proof that does not depend on the challenge cannot match.
  const std::string challenge = CCryptoServices::GenerateRandomKeyBase64(8);
  // Declared before the server whose handler fills them by reference, so they outlive it. They are
  // read only after the session became available, which follows the reply and so the writing.
  std::string user, proof, localKey;
  ScriptedServer peer([&](CNetConnection& c) {
    ScriptedServer::Greet(c);
    mxml_node_t* command = nullptr;
    // `command` points into the tree returned here, so that tree has to be kept for as long as the
    // command is read.
    XMLTree info = ScriptedServer::ReadQuery(c, QuorvalProtocol::getIndexInfo, &command);
    int32_t tag = 0;
    XMLHelper::GetInt(command, QuorvalProtocol::tag, tag);
    ScriptedServer::AnswerIndexInfo(c, tag, 2, challenge);
    XMLTree login = ScriptedServer::ReadQuery(c, QuorvalProtocol::login, &command);
    XMLHelper::GetString(command, QuorvalProtocol::loginUser, user);
    XMLHelper::GetString(command, QuorvalProtocol::loginPasswordHash, proof);
    XMLHelper::GetString(command, QuorvalProtocol::loginLocalLoginKey, localKey);
    // The login has a tag of its own, and the reply must carry it instead of the one of the index
    // info query.
    XMLHelper::GetInt(command, QuorvalProtocol::tag, tag);
    XMLTree reply =
        AdoptXMLTree(XMLHelper::AddElement(nullptr, QuorvalProtocol::quorvalQueryResult));
    mxml_node_t* result = XMLHelper::AddElement(reply.get(), QuorvalProtocol::loginResult);
    XMLHelper::AddInt(result, QuorvalProtocol::tag, tag);
    XMLHelper::AddBool(result, QuorvalProtocol::loginResultLogged, true);
    XMLHelper::AddBool(result, QuorvalProtocol::loginResultAdmin, false);
    XMLHelper::AddInt(result, QuorvalProtocol::error, 0);
    ScriptedServer::SendDocument(c, std::move(reply));
    // Keeps the connection open after the reply, so that the session does not end before the test
    // has seen it available.
    ScriptedServer::Linger(c, 5);
  });
  Engine engine;
  EXPECT_EQ(ConnectWith(engine, peer.Port(), "ann", "right horse", false), 0);
  EXPECT_EQ(user, "ann");
  // Both sides come to the same value without the password being sent: the stored hash is made
  // from name and password, and the proof is the digest of that hash with the challenge.
  EXPECT_EQ(proof, CCryptoServices::LoginDigestHex(
                       StarterSettingsFile::StoredLoginHash("ann", "right horse"), challenge));
  EXPECT_TRUE(localKey.empty());  // the local key never goes to another server
  EXPECT_EQ(proof.find("right horse"), std::string::npos);
}

// Without a Secret Service a login is not remembered, says why, and still works.
TEST(Login, NoSecretServiceRefusesToRemember) {
  // The reverse of the condition in the Secret Service test below, so in a given environment one
  // of the two is skipped.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "a session bus is there";
  TestIndexer indexer([](StarterSettingsFile& s, const std::string& index) {
    enginetest::AddUser(s, index, "ann", "right horse", false, true);
  });
  ASSERT_EQ(indexer.error, kQVErrorNone);
  testsupport::TempFolder logs;
  Engine engine;
  QVSetLogPath(engine.center, logs.Join("engine.log").c_str());
  QVSourceRef server = QVAddSource(engine.center, "127.0.0.1", indexer.port, true, false, nullptr);
  // False says only that the login was not remembered. It is still set for this session, which is
  // why the connection below succeeds.
  EXPECT_FALSE(QVSetSourceLogin(server, "ann", "right horse", "", true));
  EXPECT_FALSE(QVHasSourcePersistentLogin(server));
  QVConnectSource(server, 0, false);
  EXPECT_TRUE(engine.WaitFor([&] {
    engine.Drain();
    return engine.Infos(server).availability == 2;
  }));
  // The log has to give the reason without quoting the password.
  const std::string log = testsupport::ReadWholeFile(logs.Join("engine.log"));
  EXPECT_NE(log.find("not remembered"), std::string::npos) << log;
  EXPECT_EQ(log.find("right horse"), std::string::npos);
}

// Runs inside a private session bus with gnome-keyring's Secret Service (see CMakeLists).
TEST(SecretService, RememberedLoginIsUsedAndCleared) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  TestIndexer indexer([](StarterSettingsFile& s, const std::string& index) {
    enginetest::AddUser(s, index, "ann", "right horse", false, true);
  });
  ASSERT_EQ(indexer.error, kQVErrorNone);
  const std::string port = std::to_string(indexer.port);
  {
    // This engine ends with the block, so whatever the next one knows of the login can come only
    // from the Secret Service.
    Engine engine;
    QVSourceRef server =
        QVAddSource(engine.center, "127.0.0.1", indexer.port, true, false, nullptr);
    if (!QVSetSourceLogin(server, "ann", "right horse", "", true)) {
      GTEST_SKIP() << "the Secret Service does not answer";
    }
    EXPECT_TRUE(QVHasSourcePersistentLogin(server));
  }
  // Asks the service with a separate program, so the entry is checked without the engine's help.
  // Host and port together name it.
  EXPECT_EQ(RunCommand("secret-tool lookup host 127.0.0.1 port " + port), "right horse");
  {
    // A new session logs in with what was remembered.
    Engine engine;
    // With a null user ConnectWith sets no login, so the session depends on the remembered one.
    EXPECT_EQ(ConnectWith(engine, indexer.port, nullptr, nullptr, false), 0);
    // Same host and port as in ConnectWith, so this returns the source that is already connected
    // and adds no second one.
    QVSourceRef server =
        QVAddSource(engine.center, "127.0.0.1", indexer.port, false, false, nullptr);
    EXPECT_TRUE(QVHasSourcePersistentLogin(server));
    // Removes the stored entry too, although remembering is off in this call.
    QVSetSourceLogin(server, "", "", "", false);  // "reset login"
    EXPECT_FALSE(QVHasSourcePersistentLogin(server));
  }
  EXPECT_EQ(RunCommand("secret-tool lookup host 127.0.0.1 port " + port), "");
  // A third engine shows that the reset holds beyond the session that made it.
  Engine engine;
  EXPECT_EQ(ConnectWith(engine, indexer.port, nullptr, nullptr, false), kQVReasonLoginNeeded);
}

// An index that takes anonymous logins: the password alone, without a name.
TEST(Login, AnonymousLogin) {
  TestIndexer indexer([](StarterSettingsFile& s, const std::string& index) {
    StarterSettingsFile::Source& source = s.SourceForPath(index);
    source.anonymousLogin = true;
    // The hash is made with an empty name, and the login below must use the same empty name to
    // match it.
    source.anonymousPasswordHash = StarterSettingsFile::StoredLoginHash("", "guest pass");
  });
  ASSERT_EQ(indexer.error, kQVErrorNone);
  {
    Engine engine;
    // The empty user is not null, so a login is sent and fails, where no login at all would give
    // kQVReasonLoginNeeded.
    EXPECT_EQ(ConnectWith(engine, indexer.port, "", "wrong", false), kQVReasonLoginFailed);
  }
  Engine engine;
  EXPECT_EQ(ConnectWith(engine, indexer.port, "", "guest pass", false), 0);
  for (const SourceEvent& e : engine.seen) {
    // The events tell of the server too; the kind of login is checked on the index.
    if (e.kind == kQVSourceKindIndex) {
      EXPECT_EQ(engine.Infos(e.source).guestLogin, 1);
      EXPECT_EQ(engine.Infos(e.source).loginType, 1);
    }
  }
}
