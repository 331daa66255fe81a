// A hostile local client against a real QVFileIndexer: decompression bombs, documents of too
// many elements, searches too long or with too many wildcards, silent and slow greetings, a
// flood of connections, and a bounded fuzz run of mutated commands. The indexer must refuse
// what goes over its bounds, keep its resident memory bounded while it does (measured in
// /proc, not with a leak checker) and give it back after, and keep answering a fresh client
// at once. Figures are printed; the bounds asserted are far from the normal values.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "service/ConnectionAdmission.h"
#include "tests/support/RawClientTarget.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "toolbelt/ErrorClasses.h"

using testsupport::CompressedBody;
using testsupport::FrameHeader;
using testsupport::QuorvalTestClient;
using testsupport::RawClientTarget;
using testsupport::ReceivedReply;
using testsupport::SearchCommand;

namespace {

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string RandomWord(std::mt19937& random) {
  std::uniform_int_distribution<int> length(3, 9), letter(0, 25);
  std::string word;
  for (int n = length(random); n > 0; --n) word += char('a' + letter(random));
  return word;
}

// The text files of a hostile client's target: `files` files of random words (a vocabulary of
// some thousands of words, many of them beginning with each letter).
RawClientTarget::Files RandomTextFiles(int files) {
  std::mt19937 random(22);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 6000; ++i) vocabulary.push_back(RandomWord(random));
  std::uniform_int_distribution<size_t> pick(0, vocabulary.size() - 1);
  RawClientTarget::Files texts;
  for (int f = 0; f < files; ++f) {
    std::string text = "common words ";
    for (int w = 0; w < 200; ++w) text += vocabulary[pick(random)] + " ";
    texts.emplace_back("file" + std::to_string(f) + ".txt", text + "\n");
  }
  return texts;
}

// A real indexer over `files` such files, updated once, idle.
struct HostileTarget : RawClientTarget {
  explicit HostileTarget(int files) : RawClientTarget("Hostile.qvindex", RandomTextFiles(files)) {}
};

// "<QuorvalQuery><Search>" then `bytes` of "<b/>" then the close tags.
std::string ElementBomb(size_t bytes) {
  std::string xml = "<QuorvalQuery><Search><Tag>9</Tag>";
  xml.reserve(bytes + 64);
  while (xml.size() < bytes) xml += "<b/>";
  return xml + "</Search></QuorvalQuery>";
}

// The client sends `bytes` raw; true when the indexer then ended the session (closed) or
// answered something, within `seconds`.
bool SendAndSeeTheEnd(uint16_t port, const std::string& bytes, int seconds = 20) {
  QuorvalTestClient client;
  if (!client.Open(port)) return false;
  try {
    client.SendRaw(bytes);
  } catch (...) {
    return true;  // refused while still sending: the indexer closed the connection
  }
  // Replies may come first (a refusal of the "Quit" a leaving local client stands for).
  const auto start = Clock::now();
  while (SecondsSince(start) < seconds) {
    ReceivedReply reply(client.Receive(seconds));
    if (!reply.tree) return SecondsSince(start) < seconds;
  }
  return false;
}

}  // namespace

// ---- decompression bombs and documents of too many elements ------------------------------

struct BombCase {
  const char* label;
  int method;
  size_t xmlBytes;
  long announcedXML;  // -1: the true length
};

class DecompressionBomb : public ::testing::TestWithParam<BombCase> {};

TEST_P(DecompressionBomb, IsRefusedWithinBoundedMemoryAndTheNextClientIsServed) {
  HostileTarget target(0);
  ASSERT_TRUE(target.Ready()) << target.Run().Log();
  const BombCase& c = GetParam();
  const std::string xml = ElementBomb(c.xmlBytes);
  const std::string body = CompressedBody(c.method, xml);
  const size_t announced = c.announcedXML < 0 ? xml.size() : size_t(c.announcedXML);
  std::printf("%s: %zu bytes expand to %zu, %zu announced\n", c.label, body.size(), xml.size(),
              announced);
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(SendAndSeeTheEnd(target.Port(), FrameHeader(c.method, body.size(), announced) + body))
        << "round " << round;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto memory = target.Memory();
  std::printf("indexer idle %.1f MB, peak during %.1f MB, after %.1f MB\n", target.idleMB,
              memory.PeakMB(), memory.RssMB());
  EXPECT_LT(memory.PeakMB(), target.idleMB + 100);
  EXPECT_LT(memory.RssMB(), target.idleMB + 50);
  const double fresh = target.FreshClientSeconds();
  EXPECT_GE(fresh, 0);
  EXPECT_LT(fresh, 2.0);
  EXPECT_NE(target.Run().Log().find("refusing a document from client"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Bombs, DecompressionBomb,
    ::testing::Values(BombCase{"bzip2_16MB", CDataCompressor::kBZip2, size_t(16) << 20, -1},
                      BombCase{"xz_64MB", CDataCompressor::kLZMA2, size_t(64) << 20, -1},
                      BombCase{"xz_250MB", CDataCompressor::kLZMA2, size_t(250) << 20, -1},
                      // within the length bound, but millions of elements
                      BombCase{"zstd_15MB_of_elements", CDataCompressor::kZstd, size_t(15) << 20, -1},
                      // a small announcement hiding a large body: cut off while inflating
                      BombCase{"xz_64MB_announced_1MB", CDataCompressor::kLZMA2, size_t(64) << 20,
                               1 << 20}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- searches over the bounds ----------------------------------------------------------

TEST(HostileSearch, LongAndWildcardSearchesAnswerAtOnceWithinBoundedMemory) {
  HostileTarget target(200);
  ASSERT_TRUE(target.Ready()) << target.Run().Log();
  std::string words, wildcards;
  for (int i = 0; i < 20000; ++i) words += "word ";
  for (int i = 0; i < 2000; ++i) wildcards += "a* ";

  // One at a time: an error code or a bounded result, at once.
  for (const std::string* text : {&words, &wildcards}) {
    QuorvalTestClient client;
    ASSERT_TRUE(client.Open(target.Port()));
    const auto start = Clock::now();
    client.SendRaw(FrameHeader(0, SearchCommand(*text, 5).size(), SearchCommand(*text, 5).size()) +
                   SearchCommand(*text, 5));
    ReceivedReply reply(client.Receive(10));
    const double seconds = SecondsSince(start);
    std::printf("search of %zu characters answered in %.3f s: Error %s\n", text->size(), seconds,
                reply.Text("Error").c_str());
    EXPECT_EQ(reply.Root(), "QuorvalQueryResult");
    EXPECT_EQ(reply.Text("Error"), "3");
    EXPECT_LT(seconds, 2.0);
  }
  EXPECT_NE(target.Run().Log().find("refused: the search has 20000 words"), std::string::npos);

  // A search within the bounds still works, wildcards included.
  {
    QuorvalTestClient client;
    ASSERT_TRUE(client.Open(target.Port()));
    const std::string command = SearchCommand("common a*", 6);
    client.SendRaw(FrameHeader(0, command.size(), command.size()) + command);
    ReceivedReply reply(client.Receive(10));
    EXPECT_EQ(reply.Text("Error"), "");
    EXPECT_EQ(reply.CountChildren("FoundDocuments", "Document"), 200);
  }

  // Six at once, and each of the worst searches the bounds still let through.
  std::string widest;  // wildcards up to the term bound
  for (char letter = 'a'; letter <= 'z'; ++letter) widest += std::string(1, letter) + "* ";
  std::vector<std::thread> clients;
  std::vector<int> answered(12, 0);
  for (int k = 0; k < 12; ++k) {
    clients.emplace_back([&, k] {
      QuorvalTestClient client;
      if (!client.Open(target.Port())) return;
      const std::string& text = k % 3 == 0 ? words : k % 3 == 1 ? wildcards : widest;
      const std::string command = SearchCommand(text, 10 + k);
      client.SendRaw(FrameHeader(0, command.size(), command.size()) + command);
      ReceivedReply reply(client.Receive(30));
      answered[size_t(k)] = reply.Root() == "QuorvalQueryResult";
    });
  }
  for (auto& t : clients) t.join();
  for (int k = 0; k < 12; ++k) EXPECT_TRUE(answered[size_t(k)]) << "client " << k;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto memory = target.Memory();
  std::printf("indexer idle %.1f MB, peak during the searches %.1f MB, after %.1f MB\n",
              target.idleMB, memory.PeakMB(), memory.RssMB());
  EXPECT_LT(memory.PeakMB(), 500);
  EXPECT_LT(memory.RssMB(), target.idleMB + 50);
  EXPECT_GE(target.FreshClientSeconds(), 0);
}

// ---- the listener ----------------------------------------------------------------------

// True while the indexer still holds `connection` open and has sent nothing on it.
bool HeldSilently(CNetConnection& connection) {
  try {
    return !connection.WaitReadable(0);
  } catch (const HierarchicalException&) {
    return false;
  }
}

TEST(HostileListener, SilentAndSlowGreetingsHoldUpNoFreshClient) {
  HostileTarget target(0);
  ASSERT_TRUE(target.Ready()) << target.Run().Log();
  const uint16_t port = target.Port();
  std::vector<std::unique_ptr<CNetConnection>> silent;
  for (int i = 0; i < 5; ++i) {
    silent.push_back(std::make_unique<CNetConnection>());
    silent.back()->Connect("127.0.0.1", port, 5);
  }
  // A greeting a byte every 1.5 s, for 30 s: a time-out per byte would never drop it while it
  // trickles; the time-out is for the whole line.
  CNetConnection slow;
  slow.Connect("127.0.0.1", port, 5);
  std::atomic<bool> trickling{true}, stop{false};
  std::thread trickle([&slow, &trickling, &stop] {
    const std::string greeting = "Hello Quorval, slowly!";
    try {
      for (char c : greeting) {
        if (stop) break;
        slow.Write(&c, 1, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      }
    } catch (...) {
    }
    trickling = false;
  });
  // A fresh client is served while the silent ones are still held, not after they were dropped
  // (whatever a busy machine makes of the time it takes).
  const double fresh = target.FreshClientSeconds();
  EXPECT_GE(fresh, 0);
  for (auto& connection : silent) EXPECT_TRUE(HeldSilently(*connection)) << "a fresh client waited behind the silent ones";

  // The slow client is dropped while it is still sending.
  const auto start = Clock::now();
  std::string line;
  bool closed = false;
  try {
    slow.ReadLine(line, 120);
  } catch (const HierarchicalException& e) {
    closed = e.FindLevel(NetErrors::kClass, 3);
  }
  const bool droppedWhileTrickling = trickling;
  std::printf("slow greeting dropped after %.1f more seconds\n", SecondsSince(start));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(droppedWhileTrickling) << "the slow greeting was held for as long as it trickled";
  stop = true;
  trickle.join();
}

TEST(HostileListener, TooManyConnectionsAreRefusedWithOneLineEachAndServedAgainAfter) {
  HostileTarget target(0);
  ASSERT_TRUE(target.Ready()) << target.Run().Log();
  const uint16_t port = target.Port();
  // Greeted clients that stay, up to the bound of one peer.
  std::vector<std::unique_ptr<QuorvalTestClient>> held;
  for (size_t i = 0; i < ConnectionAdmission::kMaxConnectionsPerPeer; ++i) {
    held.push_back(std::make_unique<QuorvalTestClient>());
    ASSERT_TRUE(held.back()->Open(port)) << "client " << i;
  }
  QuorvalTestClient refused;
  refused.Connect(port);
  EXPECT_TRUE(refused.WaitForClose(5)) << "the connection over the bound must be closed";
  EXPECT_NE(target.Run().Log().find("refusing connection from 127.0.0.1: too many connections"),
            std::string::npos);
  held.pop_back();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GE(target.FreshClientSeconds(), 0);
}

// ---- fuzz ------------------------------------------------------------------------------

// Mutations of valid commands (bytes flipped, cut, repeated; header fields changed; the body
// compressed with another method than announced) and the hostile classes above, each on a
// connection of its own, for a bounded number of rounds with a fixed seed.
TEST(HostileFuzz, MutatedCommandsNeitherCrashNorHangNorGrowTheIndexer) {
  HostileTarget target(40);
  ASSERT_TRUE(target.Ready()) << target.Run().Log();
  const uint16_t port = target.Port();
  const std::vector<std::string> valid = {
      "<QuorvalQuery><GetIndexInfo><Tag>1</Tag></GetIndexInfo></QuorvalQuery>",
      SearchCommand("common", 2),
      SearchCommand("\"common words\" -zzz", 3),
      SearchCommand("c*", 4),
      "<QuorvalQuery><Search><Tag>5</Tag><Query><String>com</String><SearchOperator>8"
      "</SearchOperator></Query><Filter><FilterKind>3</FilterKind><FilterString>x</FilterString>"
      "</Filter><MaxResults>3</MaxResults></Search></QuorvalQuery>",
      "<QuorvalQuery><GetSearchProgress><Tag>6</Tag></GetSearchProgress><AbortSearch>"
      "<AbortSearchTag>2</AbortSearchTag></AbortSearch></QuorvalQuery>",
      "<QuorvalQuery><EnableCompression><Method>zstd</Method></EnableCompression>"
      "<GetIndexInfo><Tag>7</Tag></GetIndexInfo></QuorvalQuery>",
      "<QuorvalAdmin><GetIndexStatus><Tag>8</Tag></GetIndexStatus></QuorvalAdmin>",
      "<QuorvalQuery><GetDocData><Tag>9</Tag><ID>1</ID><ID>2</ID><ID>-5</ID></GetDocData>"
      "</QuorvalQuery>"};
  // Idle is measured once every valid command ran (the engine's caches warmed).
  for (const std::string& xml : valid) {
    QuorvalTestClient client;
    ASSERT_TRUE(client.Open(port));
    client.SendRaw(FrameHeader(0, xml.size(), xml.size()) + xml + "\n");
    ReceivedReply reply(client.Receive(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  target.MeasureIdle();
  std::mt19937 random(20261227);
  std::printf("fuzz seed 20261227\n");
  auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  int rounds = 0, answered = 0;
  const auto start = Clock::now();
  for (; rounds < 400 && SecondsSince(start) < 60; ++rounds) {
    std::string xml = valid[pick(valid.size())];
    int method = int(pick(4));
    long announced = -1;
    switch (pick(10)) {
      case 0:  // bytes flipped
        for (int k = int(pick(8)) + 1; k > 0 && !xml.empty(); --k) xml[pick(xml.size())] ^= char(1 << pick(8));
        break;
      case 1:  // cut
        xml.resize(pick(xml.size()));
        break;
      case 2: {  // a part repeated many times
        const size_t at = pick(xml.size()), length = std::min<size_t>(pick(16) + 1, xml.size() - at);
        const std::string part = xml.substr(at, length);
        std::string repeated;
        for (size_t k = pick(200000) + 1; k > 0; --k) repeated += part;
        xml.insert(at, repeated);
        break;
      }
      case 3:  // a lying length
        announced = long(pick(xml.size() * 4 + 1));
        break;
      case 4:  // deep nesting
        xml = std::string(pick(100000) + 1, '<') + xml;
        break;
      case 5:
        xml = ElementBomb(pick(size_t(4) << 20));
        break;
      case 6: {
        std::string text;
        for (size_t k = pick(5000) + 1; k > 0; --k) text += k % 2 ? "x* " : "\"a b\" ";
        xml = SearchCommand(text, 11);
        break;
      }
      default:
        break;  // valid, in a random compression method
    }
    std::string body = method == 0 ? xml : CompressedBody(method, xml);
    if (pick(20) == 0) method = int(pick(6));  // announced with another (or an unknown) method
    const size_t xmlLength = announced < 0 ? xml.size() : size_t(announced);
    std::string header = FrameHeader(method, body.size(), xmlLength);
    if (pick(30) == 0) header = "QVXML/1 " + std::to_string(pick(4)) + " 99999999999999999999 1\n";
    QuorvalTestClient client;
    if (!client.Open(port)) {
      ADD_FAILURE() << "round " << rounds << ": no greeting";
      break;
    }
    try {
      client.SendRaw(header + body + "\n");  // then the line that ends the session
      ReceivedReply reply(client.Receive(15));
      if (reply.tree) ++answered;
    } catch (...) {
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto memory = target.Memory();
  std::printf("%d rounds (%d answered) in %.1f s; indexer idle %.1f MB, peak %.1f MB, after %.1f MB\n",
              rounds, answered, SecondsSince(start), target.idleMB, memory.PeakMB(), memory.RssMB());
  EXPECT_TRUE(target.Alive()) << target.Run().Launcher().StandardError() << target.Run().Log().substr(target.Run().Log().size() > 3000 ? target.Run().Log().size() - 3000 : 0);
  EXPECT_LT(memory.PeakMB(), target.idleMB + 200);
  EXPECT_LT(memory.RssMB(), target.idleMB + 50);
  EXPECT_GE(target.FreshClientSeconds(), 0);
  EXPECT_EQ(target.Run().Search("common").size(), 40u);
}

// Noise on one connection, each piece framed truthfully so that the stream stays in step:
// damaged and cut commands, bytes at random, unknown commands and roots, numbers out of any
// range. After every piece a valid command is answered with its own tag: on the same
// connection, or, when the indexer ended that session, on a fresh one at once.
TEST(HostileFuzz, AValidCommandIsAnsweredAfterEveryPieceOfNoise) {
  HostileTarget target(10);
  ASSERT_TRUE(target.Ready()) << target.Run().Log();
  const uint16_t port = target.Port();
  const std::vector<std::string> commands = {
      "<QuorvalQuery><GetIndexInfo><Tag>1</Tag></GetIndexInfo></QuorvalQuery>",
      SearchCommand("common", 2),
      "<QuorvalQuery><GetDocData><Tag>3</Tag><ID>1</ID></GetDocData></QuorvalQuery>",
      "<QuorvalAdmin><GetIndexStatus><Tag>4</Tag></GetIndexStatus></QuorvalAdmin>"};
  std::mt19937 random(20261228);
  std::printf("fuzz seed 20261228\n");
  auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  auto noise = [&]() -> std::string {
    std::string xml = commands[pick(commands.size())];
    switch (pick(7)) {
      case 0:  // bytes flipped
        for (int k = int(pick(6)) + 1; k > 0; --k) xml[pick(xml.size())] ^= char(1 << pick(8));
        return xml;
      case 1:  // cut
        return xml.substr(0, pick(xml.size()) + 1);
      case 2: {  // bytes at random, NULs and line ends included
        std::string bytes(pick(2000) + 1, '\0');
        for (char& c : bytes) c = char(pick(256));
        return bytes;
      }
      case 3:  // tags at random
        xml.clear();
        for (int k = int(pick(40)) + 1; k > 0; --k) {
          if (pick(2)) {
            xml.append("<").append(RandomWord(random)).append(">");
          } else {
            xml += "</x>";
          }
        }
        return xml;
      case 4:
        return "<QuorvalQuery><NoSuchCommand><Tag>5</Tag></NoSuchCommand></QuorvalQuery>";
      case 5:
        return "<SomeOtherRoot>" + xml + "</SomeOtherRoot>";
      default:  // numbers out of any range
        return "<QuorvalQuery><GetDocData><Tag>-99999999999999999999</Tag><ID>99999999999999999999"
               "</ID><ID>-1</ID></GetDocData><Search><Tag>1e400</Tag><MaxResults>-7</MaxResults>"
               "<Query><String>c*</String><Fields>-1</Fields><Proximity>4294967296</Proximity>"
               "</Query></Search></QuorvalQuery>";
    }
  };
  // Sends the valid command tagged `tag` on `client`; true once its answer came.
  auto answered = [](QuorvalTestClient& client, int tag) {
    const std::string xml = "<QuorvalQuery><GetIndexInfo><Tag>" + std::to_string(tag) +
                            "</Tag></GetIndexInfo></QuorvalQuery>";
    try {
      client.SendRaw(FrameHeader(0, xml.size(), xml.size()) + xml);
    } catch (...) {
      return false;
    }
    for (int k = 0; k < 20; ++k) {  // answers to the noise may come first
      ReceivedReply reply(client.Receive(10));
      if (!reply.tree) return false;
      if (reply.Text("Tag") == std::to_string(tag) && QuorvalTestClient::Find(reply.tree, "IndexInfo"))
        return true;
    }
    return false;
  };
  auto client = std::make_unique<QuorvalTestClient>();
  ASSERT_TRUE(client->Open(port));
  int onTheSameConnection = 0, onAFreshOne = 0;
  const auto start = Clock::now();
  for (int round = 0; round < 200 && SecondsSince(start) < 60; ++round) {
    const std::string piece = noise();
    try {
      client->SendRaw(FrameHeader(0, piece.size(), piece.size()) + piece);
    } catch (...) {
    }
    const int tag = 1000 + round;
    if (answered(*client, tag)) {
      ++onTheSameConnection;
      continue;
    }
    client = std::make_unique<QuorvalTestClient>();
    ASSERT_TRUE(client->Open(port)) << "round " << round << ": no greeting";
    ASSERT_TRUE(answered(*client, tag)) << "round " << round << ": a fresh client is not answered";
    ++onAFreshOne;
  }
  std::printf("%d pieces of noise: the command after them answered on the same connection %d "
              "times, on a fresh one %d times\n",
              onTheSameConnection + onAFreshOne, onTheSameConnection, onAFreshOne);
  EXPECT_TRUE(target.Alive()) << target.Run().Log();
  EXPECT_EQ(target.Run().Search("common").size(), 10u);
}
