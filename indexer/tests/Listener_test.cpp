// The query port listener: greeting check, silent and crowded clients, the local-only filter
// and its switch to remote peers, Abort.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/QuorvalTestClient.h"
#include "tests/support/QuorvalTestService.h"
#include "bedrock/CNetConnection.h"
#include "common/QuorvalProtocol.h"

using testsupport::QuorvalTestClient;
using testsupport::QuorvalTestService;
using testsupport::WaitUntil;

namespace {

// A plain socket to 127.0.0.1:port (or -1).
int ConnectRaw(uint16_t port, const char* address = "127.0.0.1") {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  inet_pton(AF_INET, address, &peer.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    ::close(fd);
    return -1;
  }
  timeval wait{15, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  return fd;
}

// One recv: what the server wrote in its first write (loopback delivers a write whole).
std::string ReadOnce(int fd) {
  char buffer[512];
  const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
  return count > 0 ? std::string(buffer, size_t(count)) : std::string();
}

// An IPv4 address of this machine that is not a loopback one, or "".
std::string OtherLocalAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::string found;
  for (ifaddrs* item = list; item && found.empty(); item = item->ifa_next) {
    if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(item->ifa_addr)->sin_addr, text,
              sizeof text);
    if (std::string(text).rfind("127.", 0) != 0) found = text;
  }
  freeifaddrs(list);
  return found;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

struct GreetingCase {
  const char* sent;
  bool accepted;
};

class GreetingTest : public ::testing::TestWithParam<GreetingCase> {};

}  // namespace

TEST_P(GreetingTest, OnlyTheExactGreetingWithTrailingSpacesPasses) {
  QuorvalTestService service;
  ASSERT_NE(service.Port(), 0);
  const int fd = ConnectRaw(service.Port());
  ASSERT_GE(fd, 0);
  const std::string line = std::string(GetParam().sent) + "\n";
  ASSERT_EQ(::send(fd, line.data(), line.size(), 0), ssize_t(line.size()));
  const std::string answer = ReadOnce(fd);
  ::close(fd);
  if (GetParam().accepted) {
    EXPECT_EQ(answer, "Welcome to Quorval\n4.2\n");
    EXPECT_TRUE(WaitUntil([&] { return service.Log().find("...client connected\n") != std::string::npos; }));
  } else {
    EXPECT_EQ(answer, "");  // closed without an answer
    EXPECT_TRUE(WaitUntil([&] { return service.Log().find("...bad handshake\n") != std::string::npos; }));
  }
  EXPECT_NE(service.Log().find("...client talking from host 127.0.0.1 port "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lines, GreetingTest,
                         ::testing::Values(GreetingCase{"Hello Quorval", true},
                                           GreetingCase{"Hello Quorval   ", true},
                                           GreetingCase{"hello Quorval", false},
                                           GreetingCase{" Hello Quorval", false},
                                           GreetingCase{"Hello Quorval\t", false},
                                           GreetingCase{"Hello", false}));

TEST(ListenerTest, SilentClientIsDroppedAndTheNextOneServed) {
  QuorvalTestService service;
  const int silent = ConnectRaw(service.Port());
  ASSERT_GE(silent, 0);
  // The next client waits behind the silent one's handshake and is then served.
  QuorvalTestClient next;
  EXPECT_TRUE(next.Open(service.Port()));
  EXPECT_EQ(ReadOnce(silent), "");  // dropped without an answer
  ::close(silent);
  EXPECT_NE(service.Log().find("...bad handshake\n"), std::string::npos);
}

TEST(ListenerTest, FiftyClientsAtOnceAreServedOrCleanlyRefused) {
  QuorvalTestService service;
  std::atomic<int> served{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  std::vector<QuorvalTestClient> clients(50);
  for (auto& client : clients) {
    threads.emplace_back([&] {
      if (client.Open(service.Port())) {
        ++served;
      } else {
        ++refused;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(served + refused, 50);
  EXPECT_GT(served.load(), 0);
  EXPECT_TRUE(WaitUntil([&] {
    return service.indexer.Parts().service.Clients().CountQuorvalCommandReceivers() == served;
  }));
  for (auto& client : clients) client.Close();
  EXPECT_TRUE(WaitUntil(
      [&] { return service.indexer.Parts().service.Clients().CountQuorvalCommandReceivers() == 0; }));
}

TEST(ListenerTest, LocalOnlyUntilRemoteIsAllowedOnTheSamePort) {
  const std::string other = OtherLocalAddress();
  if (other.empty()) GTEST_SKIP() << "no non-loopback address in this network namespace";
  QuorvalTestService service;
  const uint16_t port = service.Port();
  auto reachable = [&] {
    QuorvalTestClient client;
    return client.Open(port, other);
  };
  EXPECT_FALSE(reachable());  // bound to loopback only
  {
    StMutexLocker lock(service.indexer.Parts().service.Clients().ListenerMutex());
    ASSERT_TRUE(WaitUntil([&] { return service.Log().find("waiting connection on port") != std::string::npos; }));
    (*service.indexer.Parts().service.Clients().ListenerSlot())->SetAcceptRemoteConnections(true);
    EXPECT_EQ((*service.indexer.Parts().service.Clients().ListenerSlot())->GetPort(), port);
  }
  EXPECT_TRUE(reachable());
  {
    StMutexLocker lock(service.indexer.Parts().service.Clients().ListenerMutex());
    (*service.indexer.Parts().service.Clients().ListenerSlot())->SetAcceptRemoteConnections(false);
  }
  EXPECT_FALSE(reachable());
  QuorvalTestClient local;
  EXPECT_TRUE(local.Open(port));
}

TEST(ListenerTest, AbortEndsTheListenerWhileClientsGoOn) {
  QuorvalTestService service;
  QuorvalTestClient client;
  ASSERT_TRUE(client.Open(service.Port()));
  ASSERT_TRUE(WaitUntil(
      [&] { return service.indexer.Parts().service.Clients().CountQuorvalCommandReceivers() == 1; }));
  ASSERT_TRUE(service.StopListener());
  EXPECT_NE(service.Log().find("...error while waiting connection on port"), std::string::npos);
  // The accepted client is still served.
  client.Send(QuorvalTestClient::Command("QuorvalQuery", "GetSearchProgress", {{"Tag", "3"}}));
  mxml_node_t* reply = client.Receive();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(QuorvalTestClient::Text(reply, "Tag"), "3");
  mxmlDelete(reply);
  // And no new one is.
  QuorvalTestClient late;
  EXPECT_FALSE(late.Open(service.Port()));
}

// A loopback peer of another Unix user counts as remote: refused while remote access is off.
TEST(ListenerTest, AnotherUsersLoopbackClientIsRefused) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0 ||
      ::access("/bin/bash", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run a client as another user";
  }
  QuorvalTestService service;
  auto runAs = [&](const std::string& who) {
    const std::string script = "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(service.Port()) +
                               " && printf 'Hello Quorval\\n' >&3 && timeout 10 head -c 23 <&3";
    const std::string command = who + " /bin/bash -c \"" + script + "\" 2>/dev/null";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[256];
      size_t count = 0;
      while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
      ::pclose(pipe);
    }
    return output;
  };
  EXPECT_EQ(runAs("setpriv --reuid=65534 --regid=65534 --clear-groups"), "");
  EXPECT_TRUE(WaitUntil([&] { return service.Log().find("refusing remote connection from 127.0.0.1\n") != std::string::npos; }));
  // The same client as this user is served.
  EXPECT_EQ(runAs(""), "Welcome to Quorval\n4.2\n");
  EXPECT_EQ(Count(service.Log(), "refusing remote connection"), 1u);
}

// Switching remote acceptance while a handshake is in progress changes only the peer filter:
// the socket stays bound to every address, and a remote peer is then refused after accept.
TEST(ListenerTest, RemotePeerIsRefusedByTheFilterAfterAcceptanceIsTurnedOff) {
  const std::string other = OtherLocalAddress();
  if (other.empty()) GTEST_SKIP() << "no non-loopback address in this network namespace";
  QuorvalTestService service(true);
  {
    QuorvalTestClient remote;
    ASSERT_TRUE(remote.Open(service.Port(), other));  // remote peers welcome
  }
  // A client still to greet no longer keeps the listener from accepting (the greeting is
  // read on the client's own thread): the listener waits in accept, and turning remote
  // peers off binds it again to the loopback addresses. A held greeting still completes.
  const int held = ConnectRaw(service.Port());
  ASSERT_GE(held, 0);
  ASSERT_TRUE(WaitUntil([&] { return Count(service.Log(), "...client talking from host") == 2; })) << service.Log();
  service.WithListener([](QuorvalListener& listener) { listener.SetAcceptRemoteConnections(false); });
  const std::string greeting = "Hello Quorval\n";
  ASSERT_EQ(::send(held, greeting.data(), greeting.size(), 0), ssize_t(greeting.size()));
  EXPECT_EQ(ReadOnce(held), "Welcome to Quorval\n4.2\n");
  ::close(held);

  // The remote peer is refused: at connect when the socket listens on loopback only, or
  // by the filter after accept; it never sees a greeting answer.
  const int refused = ConnectRaw(service.Port(), other.c_str());
  if (refused >= 0) {
    EXPECT_EQ(ReadOnce(refused), "");
    ::close(refused);
    // The dual-stack socket names the IPv4 peer in its mapped form.
    EXPECT_TRUE(WaitUntil([&] {
      const std::string log = service.Log();
      return log.find("refusing remote connection from " + other + "\n") != std::string::npos ||
             log.find("refusing remote connection from ::ffff:" + other + "\n") != std::string::npos;
    })) << service.Log();
  }
  QuorvalTestClient local;
  EXPECT_TRUE(local.Open(service.Port()));
}
