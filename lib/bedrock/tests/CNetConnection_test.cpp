/*
 * Tests the socket connection class over real loopback connections. Most tests build a connected
 * pair, act on one end and check what the other end reads or which error it gets. Errors are told
 * apart by the "what" number of the first exception level: 1 for a time-out, 3 for a peer that has
 * gone, 4 for an interrupt, 5 for a refused connection or port, 6 for an overlong line and 7 for a
 * listener closed during accept. Tests that block put one side on a second thread, which is joined
 * before its results are read.
 */
#include "bedrock/CNetConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <chrono>
#include <memory>
#include <thread>

#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// Runs `body` and returns the first level of the HierarchicalException it throws.
template <typename F>
HierarchicalException::Level FailureOf(F&& body) {
  // Only a HierarchicalException is caught, so another type would still fail the test as
  // unexpected. When nothing is thrown the failure is recorded and an empty level returned, and
  // the caller's code checks then fail as well.
  try {
    body();
  } catch (const HierarchicalException& e) {
    return e.First();
  }
  ADD_FAILURE() << "no exception";
  return {};
}

// A listener and the two ends of one connection to it. Members are destroyed in reverse order, so
// both ends go before the listener.
struct Pair {
  CNetConnection listener;
  std::unique_ptr<CNetConnection> client = std::make_unique<CNetConnection>();
  std::unique_ptr<CNetConnection> server;

  explicit Pair(const char* host = "127.0.0.1") {
    // With 0 for both ends of the range the system picks a free port, and the one returned is the
    // one to connect to. Tests can therefore run side by side.
    uint16_t port = listener.Listen(false, 0, 0, 5);
    // Connecting before accepting works on a single thread because the system completes the
    // connection in the listener's queue.
    client->Connect(host, port, 5);
    // Accept hands over ownership of the new connection.
    server.reset(listener.Accept(5));
  }
};

TEST(CNetConnection, LinesAndBytesCrossInBothDirections) {
  Pair pair;
  pair.client->Write("first line\r\nsecond\nBODY");
  std::string line;
  pair.server->ReadLine(line, 5);
  // Both line endings are taken off, "\r\n" here and the bare "\n" below.
  EXPECT_EQ(line, "first line");
  pair.server->ReadLine(line, 5);
  EXPECT_EQ(line, "second");
  char body[4];
  // BODY may already have been read ahead together with the lines, so Read has to take buffered
  // bytes before it turns to the socket.
  pair.server->Read(body, 4, 5);
  EXPECT_EQ(std::string(body, 4), "BODY");

  pair.server->Write("back\n");
  pair.client->ReadLine(line, 5);
  EXPECT_EQ(line, "back");
}

TEST(CNetConnection, LineLimitIsEnforced) {
  Pair pair;
  // 256 characters without the line feed are still accepted; the second line, with 300, is over
  // the limit.
  std::string exact(256, 'a');
  pair.client->Write(exact + "\n" + std::string(300, 'b') + "\n");
  std::string line;
  pair.server->ReadLine(line, 5);
  EXPECT_EQ(line, exact);
  auto level = FailureOf([&] { pair.server->ReadLine(line, 5); });
  EXPECT_EQ(level.classCode, NetErrors::kClass);
  EXPECT_EQ(level.what, 6);
}

TEST(CNetConnection, PeerCloseFailsTheRead) {
  Pair pair;
  pair.client->Close();
  std::string line;
  auto level = FailureOf([&] { pair.server->ReadLine(line, 5); });
  EXPECT_EQ(level.classCode, NetErrors::kClass);
  EXPECT_EQ(level.what, 3);
}

TEST(CNetConnection, ReadTimesOut) {
  Pair pair;
  std::string line;
  auto start = std::chrono::steady_clock::now();
  auto level = FailureOf([&] { pair.server->ReadLine(line, 1); });
  EXPECT_EQ(level.classCode, NetErrors::kClass);
  EXPECT_EQ(level.what, 1);
  // A little under the full second, to leave room for the granularity of timers.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

// A peer that sends its line a byte at a time gains nothing with ReadLineWithin: one
// time-out for the whole line. ReadLine's time-out bounds each wait, and the line comes.
TEST(CNetConnection, ReadLineWithinHasOneTimeOutForTheWholeLine) {
  for (bool total : {true, false}) {
    SCOPED_TRACE(total ? "ReadLineWithin" : "ReadLine");
    Pair pair;
    std::thread trickle([&pair] {
      // An exception leaving a thread would end the whole process. Here a failed write is
      // harmless, since the reader's result is what counts.
      try {
        for (char c : std::string("Hello Q\n")) {
          pair.client->Write(&c, 1, 5);
          // Eight bytes with 150 ms between them: the line feed goes out after about 1050 ms. That
          // is beyond the 500 ms given to ReadLineWithin, while each single gap is well below
          // ReadLine's second.
          std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
      } catch (...) {
      }
    });
    std::string line;
    const auto start = std::chrono::steady_clock::now();
    if (total) {
      auto level = FailureOf([&] { pair.server->ReadLineWithin(line, 500); });
      const auto waited = std::chrono::steady_clock::now() - start;
      EXPECT_EQ(level.classCode, NetErrors::kClass);
      EXPECT_EQ(level.what, 1);
      EXPECT_GE(waited, std::chrono::milliseconds(450));
      // Had each byte restarted the time-out, the read would have lasted until the line was
      // complete, past this bound.
      EXPECT_LT(waited, std::chrono::milliseconds(1000));
    } else {
      pair.server->ReadLine(line, 1);
      EXPECT_EQ(line, "Hello Q");
    }
    // The thread uses this round's pair by reference, so it must end before the pair is destroyed.
    trickle.join();
  }
  // In time, the line is read as ReadLine reads it.
  Pair pair;
  pair.client->Write(std::string("Hello Quorval\r\nrest"), 5);
  std::string line;
  pair.server->ReadLineWithin(line, 2000);
  EXPECT_EQ(line, "Hello Quorval");
}

TEST(CNetConnection, WaitReadableSeesDataBufferedDataAndTheEnd) {
  Pair pair;
  // WaitReadable counts in milliseconds, while ReadLine's time-out is in seconds. Running out of
  // time is a plain false here, not an exception.
  EXPECT_FALSE(pair.server->WaitReadable(20));  // nothing sent yet
  pair.client->Write("one\ntwo\n");
  EXPECT_TRUE(pair.server->WaitReadable(2000));
  std::string line;
  pair.server->ReadLine(line, 1);
  EXPECT_EQ(line, "one");
  // The second line already sits in the read buffer: readable without the socket.
  EXPECT_TRUE(pair.server->WaitReadable(1));
  pair.server->ReadLine(line, 1);
  EXPECT_EQ(line, "two");
  EXPECT_FALSE(pair.server->WaitReadable(1));
  // The interrupt comes before the wait and still makes it throw: it is remembered, not just
  // delivered to a thread already waiting.
  pair.server->Interrupt();
  EXPECT_EQ(FailureOf([&] { pair.server->WaitReadable(1000); }).what, 4);
}

// A nudge ends the idle wait of the reader at once, only once, and leaves reading intact.
TEST(CNetConnection, NudgeWakesTheIdleWaitOnly) {
  Pair pair;
  std::thread nudger([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pair.server->Nudge();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(pair.server->WaitReadable(10000));
  // Far below the 10 seconds of the wait, so only the nudge can have ended it, yet generous enough
  // for a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  nudger.join();
  EXPECT_FALSE(pair.server->WaitReadable(50));  // nothing left of it: a plain time-out
  pair.client->Write("line\n");
  EXPECT_TRUE(pair.server->WaitReadable(5000));
  std::string line;
  pair.server->ReadLine(line, 5);
  EXPECT_EQ(line, "line");
  // Unlike a nudge, which returns false, an interrupt ends the wait with an error.
  pair.server->Interrupt();
  EXPECT_EQ(FailureOf([&] { pair.server->WaitReadable(1000); }).what, 4);
}

TEST(CNetConnection, ConnectToClosedPortIsRefused) {
  uint16_t port;
  {
    // Borrows a port from the system and gives it back at the end of the block, which leaves a
    // number nobody is likely to listen on.
    CNetConnection probe;
    port = probe.Listen(false, 0, 0, 1);
  }
  CNetConnection client;
  auto level = FailureOf([&] { client.Connect("127.0.0.1", port, 5); });
  EXPECT_EQ(level.classCode, NetErrors::kClass);
  EXPECT_EQ(level.what, 5);
}

TEST(CNetConnection, BusyPortRangeIsRefusedAndNextPortIsTaken) {
  CNetConnection first;
  uint16_t port = first.Listen(false, 0, 0, 1);
  CNetConnection second;
  // A range of a single port that is already taken leaves Listen no other choice, so it has to
  // fail.
  auto level = FailureOf([&] { second.Listen(false, port, port, 1); });
  EXPECT_EQ(level.classCode, NetErrors::kClass);
  EXPECT_EQ(level.what, 5);
  EXPECT_EQ(level.when, 5);
  // 65535 has no successor in 16 bits: port + 1 would wrap to 0, which stands for a port of the
  // system's choice.
  if (port < 65535) {
    try {
      EXPECT_EQ(second.Listen(false, port, uint16_t(port + 1), 1), port + 1);
    } catch (const HierarchicalException&) {
      // port + 1 happened to be taken by someone else: nothing to learn here.
    }
  }
}

// Runs once per way of naming this machine. Together the rows require a local-only listener to
// answer on IPv4 and on IPv6 loopback.
class LocalOnlyListener : public ::testing::TestWithParam<const char*> {};

TEST_P(LocalOnlyListener, AcceptsLoopbackName) {
  Pair pair(GetParam());
  std::string peer = pair.server->GetPeerAddress();
  EXPECT_TRUE(CNetConnection::IsLocalAddress(peer)) << peer;
  // Both ends belong to this process, so the owner check has to say yes.
  EXPECT_TRUE(pair.server->IsPeerSameUser()) << peer;
  pair.client->Write("hi\n");
  std::string line;
  pair.server->ReadLine(line, 5);
  EXPECT_EQ(line, "hi");
}

INSTANTIATE_TEST_SUITE_P(Hosts, LocalOnlyListener,
                         ::testing::Values("localhost", "127.0.0.1", "::1"));

// A listener open to every address sees IPv4 peers as mapped IPv6 addresses; the owner
// check must still find their sockets.
TEST(CNetConnection, RemoteModeListenerKnowsLocalPeers) {
  for (const char* host : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(host);
    CNetConnection listener;
    uint16_t port = listener.Listen(true, 0, 0, 5);
    CNetConnection client;
    client.Connect(host, port, 5);
    std::unique_ptr<CNetConnection> server(listener.Accept(5));
    std::string peer = server->GetPeerAddress();
    EXPECT_TRUE(CNetConnection::IsLocalAddress(peer)) << peer;
    EXPECT_TRUE(server->IsPeerSameUser()) << peer;
  }
}

// A local-only listener is not reachable through the machine's other addresses.
TEST(CNetConnection, LocalOnlyListenerIsClosedToOtherAddresses) {
  std::string other;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i && other.empty(); i = i->ifa_next) {
      // An interface may come without an address, so the pointer is tested before the family is
      // read.
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text,
                sizeof text);
      // The whole 127 block is loopback, not just 127.0.0.1. The first address outside it ends the
      // search.
      if (std::string(text).rfind("127.", 0) != 0) other = text;
    }
    freeifaddrs(list);
  }
  if (other.empty()) GTEST_SKIP() << "no address besides loopback";
  CNetConnection listener;
  uint16_t port = listener.Listen(false, 0, 0, 1);
  CNetConnection client;
  auto level = FailureOf([&] { client.Connect(other, port, 5); });
  EXPECT_EQ(level.classCode, NetErrors::kClass);
  EXPECT_EQ(level.what, 5) << other;
  // Local means any address of this machine, so it is wider than what the local-only listener
  // accepts connections on.
  EXPECT_TRUE(CNetConnection::IsLocalAddress(other)) << "an address of this machine";
}

TEST(CNetConnection, LocalAddressNames) {
  struct Case {
    const char* host;
    bool local;
  } cases[] = {{"localhost", true},      {"127.0.0.1", true},  {"127.3.4.5", true},
               {"::1", true},            {"::ffff:127.0.0.1", true}, {"192.0.2.7", false},
               {"2001:db8::1", false},   {"not an address", false}};
  for (const Case& c : cases) EXPECT_EQ(CNetConnection::IsLocalAddress(c.host), c.local) << c.host;
}

// Interrupt wakes a reader blocked without a time limit, and a blocked accept.
TEST(CNetConnection, InterruptWakesBlockedReadAndAccept) {
  struct Case {
    const char* what;
    bool accept;
  } cases[] = {{"read", false}, {"accept", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair pair;
    CNetConnection* target = c.accept ? &pair.listener : pair.server.get();
    HierarchicalException::Level level;
    std::chrono::steady_clock::time_point woken;
    std::thread blocked([&] {
      level = FailureOf([&] {
        if (c.accept) {
          // A time-out of 0 means waiting without limit, so nothing but the interrupt can end this
          // call.
          std::unique_ptr<CNetConnection> extra(target->Accept(0));
        } else {
          std::string line;
          target->ReadLine(line, 0);
        }
      });
      // Taken on the woken thread itself, so the time for joining it is not counted.
      woken = std::chrono::steady_clock::now();
    });
    // Gives the other thread time to get into the blocking call first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto interrupted = std::chrono::steady_clock::now();
    target->Interrupt();
    blocked.join();
    EXPECT_EQ(level.classCode, NetErrors::kClass);
    EXPECT_EQ(level.what, 4);
    // The short bound shows that the interrupt itself wakes the thread, not some periodic check
    // with a long interval.
    EXPECT_LT(woken - interrupted, std::chrono::milliseconds(100));
  }
}

TEST(CNetConnection, CloseWakesBlockedAccept) {
  CNetConnection listener;
  listener.Listen(false, 0, 0, 1);
  HierarchicalException::Level level;
  std::thread blocked([&] {
    level = FailureOf([&] { std::unique_ptr<CNetConnection> c(listener.Accept(0)); });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  listener.Close();
  blocked.join();
  EXPECT_EQ(level.classCode, NetErrors::kClass);
  // Closing is reported differently from interrupting, which gives 4, so an accept loop can tell
  // the two apart.
  EXPECT_EQ(level.what, 7);
  EXPECT_EQ(level.when, 3);
  // The same object listens again afterwards.
  EXPECT_NE(listener.Listen(false, 0, 0, 1), 0);
}

TEST(CNetConnection, WriteToGonePeerThrowsInsteadOfKilling) {
  Pair pair;
  // Destroys the server end, which closes its socket.
  pair.server.reset();
  // The first writes may still be buffered; keep writing until the reset arrives.
  auto level = FailureOf([&] {
    std::string chunk(64 * 1024, 'x');
    // Up to about 65 MB, more than the socket buffers take in, so a write must meet the closed
    // peer at some point. By default such a write raises SIGPIPE, which would end the process;
    // here it has to become an exception.
    for (int i = 0; i < 1000; ++i) pair.client->Write(chunk, 5);
  });
  EXPECT_EQ(level.classCode, NetErrors::kClass);
  EXPECT_EQ(level.what, 3);
}

// Each side reads on one thread while another thread writes on the same connection.
TEST(CNetConnection, OneReaderAndOneWriterAtOnce) {
  Pair pair;
  constexpr int kLines = 2000;
  // The prefix differs by direction and the number by line, so a line that is lost, repeated, out
  // of order or sent back the wrong way fails the comparison.
  auto writeLines = [](CNetConnection* c, const char* prefix) {
    for (int i = 0; i < kLines; ++i) c->Write(std::string(prefix) + std::to_string(i) + "\n", 10);
  };
  auto readLines = [](CNetConnection* c, const char* prefix, int* good) {
    std::string line;
    for (int i = 0; i < kLines; ++i) {
      c->ReadLine(line, 10);
      if (line == std::string(prefix) + std::to_string(i)) ++*good;
    }
  };
  int serverGood = 0, clientGood = 0;
  std::thread clientWriter(writeLines, pair.client.get(), "up ");
  std::thread serverWriter(writeLines, pair.server.get(), "down ");
  std::thread serverReader(readLines, pair.server.get(), "up ", &serverGood);
  // The fourth loop runs on the test's own thread. It has to come before the joins: the server's
  // writer may be blocked until someone reads what it sends.
  readLines(pair.client.get(), "down ", &clientGood);
  clientWriter.join();
  serverWriter.join();
  serverReader.join();
  // Read only after the joins, which make the other thread's counting visible here.
  EXPECT_EQ(serverGood, kLines);
  EXPECT_EQ(clientGood, kLines);
}

TEST(CNetConnection, LargeTransferArrivesWhole) {
  Pair pair;
  std::string data(8 << 20, '\0');
  // The pattern repeats every 251 bytes, a prime that does not divide the usual power-of-two block
  // sizes, so a lost or swapped block changes the text. It starts 0, 138, 25.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7919 % 251);
  // 8 MiB may not fit into the socket buffers, so writing and reading on one thread could block
  // for good.
  std::thread writer([&] { pair.client->Write(data, 10); });
  std::string got(data.size(), '\0');
  // Read has to fill the whole buffer, gathering as many pieces as the transfer was split into.
  pair.server->Read(got.data(), got.size(), 10);
  writer.join();
  // A plain comparison, because EXPECT_EQ would print both 8 MiB strings on failure.
  EXPECT_TRUE(got == data);
}

}  // namespace
