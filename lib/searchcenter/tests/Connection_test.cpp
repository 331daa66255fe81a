// Connections to indexers: the real QVFileIndexer served on loopback, and scripted peers
// where the peer must misbehave.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <chrono>

#include "EngineTestSupport.h"
#include "ScriptedServer.h"
#include "bedrock/CThread.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"

using enginetest::Engine;
using enginetest::SourceEvent;
using enginetest::TestIndexer;

namespace {

bool IsAvailable(Engine& engine, QVSourceRef source) {
  return engine.Infos(source).availability == kQVAvailabilityAvailable;
}

// The first event with a reason for the server, read as the session ends.
QVDisconnectReason WaitForReason(Engine& engine, QVSourceRef server, double seconds = 20) {
  QVDisconnectReason reason = -1;
  engine.WaitForEvent(
      [&](const SourceEvent& e) {
        if (e.source == server && e.reason != 0) reason = e.reason;
        return reason != -1;
      },
      seconds);
  return reason;
}

QVSourceRef FirstIndexOf(Engine& engine, QVSourceRef server) {
  for (const SourceEvent& e : engine.seen) {
    if (e.kind == kQVSourceKindIndex && engine.Infos(e.source).parentSource == server)
      return e.source;
  }
  return nullptr;
}

}  // namespace

TEST(Connection, RealIndexerConnectsAndReportsItsIndex) {
  TestIndexer indexer;
  ASSERT_EQ(indexer.error, kQVErrorNone);
  Engine engine;
  QVSourceRef server = QVAddSource(engine.center, "127.0.0.1", indexer.port, false, false, nullptr);
  QVSourceInfos before = engine.Infos(server);
  EXPECT_EQ(before.runState, kQVRunStateNotRunning);
  EXPECT_EQ(before.availability, kQVAvailabilityNotConnected);

  QVConnectSource(server, 0, false);
  QVSourceInfos connecting = engine.Infos(server);
  EXPECT_EQ(connecting.runState, kQVRunStateLaunching);
  EXPECT_EQ(connecting.availability, kQVAvailabilityConnecting);

  ASSERT_TRUE(engine.WaitFor([&] {
    engine.Drain();
    return IsAvailable(engine, server);
  }));
  QVSourceInfos up = engine.Infos(server);
  EXPECT_EQ(up.runState, kQVRunStateRunning);
  EXPECT_EQ(up.protocolMajor, 4);  // "Welcome to Quorval", then "4.2"
  EXPECT_EQ(up.protocolMinor, 2);
  EXPECT_EQ(up.kind, kQVSourceKindServer);
  EXPECT_STREQ(up.host, "127.0.0.1");

  QVSourceRef index = FirstIndexOf(engine, server);
  ASSERT_NE(index, nullptr);
  QVSourceInfos infos = engine.Infos(index);
  EXPECT_EQ(infos.kind, kQVSourceKindIndex);
  EXPECT_EQ(infos.indexedFileCount, 0);  // a fresh index
  EXPECT_EQ(infos.formatMajor, 3);
  EXPECT_EQ(infos.formatMinor, 0);
  EXPECT_EQ(infos.storesContents, 1);  // the indexer's default settings keep texts
  EXPECT_EQ(infos.loginType, 3);       // nobody defined: no login
  EXPECT_EQ(infos.runState, kQVRunStateRunning);
  EXPECT_EQ(infos.availability, kQVAvailabilityAvailable);
  EXPECT_NE(infos.collection, nullptr);
  EXPECT_EQ(infos.parentSource, server);

  // The server was reported before its index.
  size_t serverAt = engine.seen.size(), indexAt = engine.seen.size();
  for (size_t i = 0; i < engine.seen.size(); ++i) {
    if (engine.seen[i].source == server && serverAt == engine.seen.size()) serverAt = i;
    if (engine.seen[i].source == index && indexAt == engine.seen.size()) indexAt = i;
  }
  EXPECT_LT(serverAt, indexAt);

  // Removal: the index then the server, each flagged.
  QVRemoveSource(server);
  std::vector<SourceEvent> events = engine.Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].source, index);
  EXPECT_TRUE(events[0].removed);
  EXPECT_EQ(events[1].source, server);
  EXPECT_TRUE(events[1].removed);
  EXPECT_TRUE(indexer.Running());  // a remote client's leaving does not stop a kept indexer
}

TEST(Connection, UnreachableAndUnresolvable) {
  struct Case {
    const char* name;
    const char* host;
    bool closedPort;
    QVDisconnectReason reason;
  } cases[] = {
      {"unreachable port", "127.0.0.1", true, kQVReasonCantConnect},
      {"unresolvable host", "no-such-host.invalid", false, kQVReasonUnresolvedHost},
  };
  for (const Case& c : cases) {
    uint16_t port = 1;
    if (c.closedPort) {
      CNetConnection probe;
      port = probe.Listen(false, 0, 0, 1);
      probe.Close();  // a port nobody listens on now
    }
    Engine engine;
    QVSourceRef server = QVAddSource(engine.center, c.host, port, false, true, nullptr);
    EXPECT_EQ(WaitForReason(engine, server), c.reason) << c.name;
    QVSourceInfos infos = engine.Infos(server);
    EXPECT_EQ(infos.availability, kQVAvailabilityNotConnected) << c.name;
    EXPECT_EQ(infos.connectionAttemptState, 2) << c.name;
  }
}

TEST(Connection, ServerVersions) {
  struct Case {
    const char* version;
    QVDisconnectReason reason;
  } cases[] = {
      {"5.0", kQVReasonNewerVersionRequired},
      {"3.9", kQVReasonServerTooOld},
      {"four", kQVReasonProtocolError},
  };
  for (const Case& c : cases) {
    ScriptedServer peer([&](CNetConnection& connection) {
      ScriptedServer::Greet(connection, c.version);
      ScriptedServer::Linger(connection, 2);
    });
    Engine engine;
    QVSourceRef server = QVAddSource(engine.center, "127.0.0.1", peer.Port(), false, true, nullptr);
    EXPECT_EQ(WaitForReason(engine, server), c.reason) << c.version;
  }
}

// Bad peers: every one ends as an event with reason 4 and nothing is left behind (the
// sanitizer build checks the last part).
TEST(Connection, BadPeersEndWithProtocolError) {
  struct Case {
    const char* name;
    ScriptedServer::Script script;
  } cases[] = {
      {"garbage greeting",
       [](CNetConnection& c) {
         std::string line;
         c.ReadLine(line, 10);
         c.Write(std::string("\x01\x02 not a greeting \xff\n4.2\n"));
         ScriptedServer::Linger(c, 2);
       }},
      {"garbage document",
       [](CNetConnection& c) {
         ScriptedServer::Greet(c);
         c.Write(std::string("QVXML/1 0 12 12\n<<<garbage>>"));
         ScriptedServer::Linger(c, 2);
       }},
      {"stops mid-reply",
       [](CNetConnection& c) {
         ScriptedServer::Greet(c);
         c.Write(std::string("QVXML/1 0 400 400\n<QuorvalQueryResult><IndexInfo>"));
         ScriptedServer::Linger(c, 8);
       }},
      {"announces 4 GB",
       [](CNetConnection& c) {
         ScriptedServer::Greet(c);
         c.Write(std::string("QVXML/1 0 4294967296 4294967296\n"));
         ScriptedServer::Linger(c, 2);
       }},
      {"closes before its reply", [](CNetConnection& c) { ScriptedServer::Greet(c); }},
  };
  for (const Case& c : cases) {
    ScriptedServer peer(c.script);
    Engine engine(/*replyTimeout=*/2);
    QVSourceRef server = QVAddSource(engine.center, "127.0.0.1", peer.Port(), false, true, nullptr);
    EXPECT_EQ(WaitForReason(engine, server), kQVReasonProtocolError) << c.name;
  }
}

// The main thread never waits on the network: a peer that never answers leaves every call
// quick, and releasing the center with that session live ends it.
TEST(Connection, MainThreadNeverWaitsOnTheNetwork) {
  ScriptedServer peer([](CNetConnection& c) {
    std::string line;
    c.ReadLine(line, 30);
    ScriptedServer::Linger(c, 30);  // never answers the greeting
  });
  Engine engine(/*replyTimeout=*/30);
  const auto start = std::chrono::steady_clock::now();
  QVSourceRef server = QVAddSource(engine.center, "127.0.0.1", peer.Port(), true, true, nullptr);
  for (int i = 0; i < 20; ++i) {
    QVIdle(engine.center);
    engine.Infos(server);
    engine.Drain();
  }
  QVDisconnectSource(server, 1);
  QVConnectSource(server, 0, false);
  const double calls =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(calls, 2.0) << "main-thread calls waited for the peer";
  engine.Release();  // the live session ends with it
  const double all =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(all, 10.0);
}

TEST(Connection, CompressionOnlyOffLoopback) {
  // A loopback peer sees no "EnableCompression"; binary dates are asked for.
  std::vector<std::string> roots;
  ScriptedServer peer([&](CNetConnection& c) {
    ScriptedServer::Greet(c);
    mxml_node_t* command = nullptr;
    for (;;) {
      XMLTree document = ScriptedServer::ReadDocument(c);
      if (!document) return;
      roots.push_back(mxmlGetElement(document.get()));
      if ((command = XMLHelper::GetElement(document.get(), QuorvalProtocol::getIndexInfo))) break;
    }
    ScriptedServer::AnswerIndexInfo(c, 1, 3, "challenge");
    ScriptedServer::Linger(c, 1);
  });
  Engine engine;
  QVSourceRef server = QVAddSource(engine.center, "127.0.0.1", peer.Port(), false, true, nullptr);
  ASSERT_TRUE(engine.WaitFor([&] {
    engine.Drain();
    return IsAvailable(engine, server);
  }));
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], QuorvalProtocol::enableBinaryDates);
  EXPECT_EQ(roots[1], QuorvalProtocol::quorvalQuery);
}

namespace {

// An address of this machine that is not a loopback one, or empty.
std::string NonLoopbackAddress() {
  std::string found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK))
      continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    found = text;
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

// Off loopback the engine asks for zstd, and the real indexer's compressed replies are read.
TEST(Connection, CompressedSessionWithTheRealIndexer) {
  const std::string address = NonLoopbackAddress();
  if (address.empty()) GTEST_SKIP() << "no address besides loopback";
  TestIndexer indexer([](StarterSettingsFile& s, const std::string& index) {
    s.SourceForPath(index).shared = true;  // the indexer listens beyond loopback
  });
  ASSERT_EQ(indexer.error, kQVErrorNone);
  Engine engine;
  testsupport::TempFolder logs;
  QVSetLogPath(engine.center, logs.Join("engine.log").c_str());
  QVSourceRef server =
      QVAddSource(engine.center, address.c_str(), indexer.port, false, true, nullptr);
  ASSERT_TRUE(engine.WaitFor([&] {
    engine.Drain();
    return IsAvailable(engine, server);
  }));
  const std::string log = testsupport::ReadWholeFile(logs.Join("engine.log"));
  EXPECT_NE(log.find(address + ":" + std::to_string(indexer.port) + ": zstd compression"),
            std::string::npos)
      << log;
}
