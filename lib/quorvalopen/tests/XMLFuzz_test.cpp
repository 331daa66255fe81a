// Random, truncated and mutated inputs for the readers that face outside data: the repair of
// stored XML files and the stream receiver. They must refuse cleanly, never crash or hang.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <regex>

#include "bedrock/CDataCompressionServices.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

namespace {

const char kConfig[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Config>\n"
    "\t<IndexerOptions><LogQuery>true</LogQuery></IndexerOptions>\n"
    "\t<Locations>\n"
    "\t\t<Location kind=\"folder\"><Path>/home/u/Documents &amp; more</Path></Location>\n"
    "\t\t<Location><Path>/home/u/\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80</Path><![CDATA[a<b]]></Location>\n"
    "\t</Locations>\n"
    "\t<!-- comment -->\n"
    "\t<Count>12</Count>\n"
    "</Config>\n";

std::string Mutate(std::mt19937& random, std::string text) {
  static const char kPieces[] = "<>/&;=\"'!?[]- \n\x01\xC3\xFF";
  int edits = 1 + int(random() % 6);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    size_t at = random() % text.size();
    switch (random() % 4) {
      case 0: text[at] = kPieces[random() % (sizeof kPieces - 1)]; break;
      case 1: text.insert(at, 1, kPieces[random() % (sizeof kPieces - 1)]); break;
      case 2: text.erase(at, 1 + random() % 8); break;
      default: text.resize(at); break;
    }
  }
  return text;
}

std::string RandomBytes(std::mt19937& random, size_t maxLength) {
  std::string s(random() % (maxLength + 1), '\0');
  for (char& c : s) c = char(random());
  return s;
}

TEST(XMLFuzz, RepairNeverCrashesAndOnlyGivesTheAskedRoot) {
  std::mt19937 random(20261221);
  const std::string config = kConfig;
  auto check = [](const std::string& text) {
    mxml_node_t* root = XMLHelper::RepairAndExtractRoot(text, "Config");
    if (root) {
      EXPECT_STREQ(mxmlGetElement(root), "Config");
      // What comes back must itself be writable and readable again.
      std::string again = XMLHelper::SaveXMLText(root, true);
      mxml_node_t* reread = XMLHelper::LoadXMLText(again);
      EXPECT_NE(reread, nullptr) << again;
      if (reread) mxmlDelete(reread);
      mxmlDelete(root);
    }
    mxml_node_t* loaded = XMLHelper::LoadXMLText(text);
    if (loaded) mxmlDelete(loaded);
  };
  for (size_t cut = 0; cut <= config.size(); ++cut) check(config.substr(0, cut));
  for (int i = 0; i < 3000; ++i) check(Mutate(random, config));
  for (int i = 0; i < 1000; ++i) check(RandomBytes(random, 300));
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<Config>";
  check(deep);
}

// The header line grammar, written independently of the parser: "QVXML/1 " then method (at
// most 255), body length and XML length as 1 to 19 digits, then the end or a space; 256
// characters at most, no NUL.
bool IsHeaderByGrammar(const std::string& line) {
  static const std::regex kGrammar("QVXML/1 ([0-9]{1,19}) [0-9]{1,19} [0-9]{1,19}( [\\s\\S]*)?");
  std::smatch match;
  if (line.size() > 256 || line.find('\0') != std::string::npos) return false;
  if (!std::regex_match(line, match, kGrammar)) return false;
  return std::stoull(match[1].str()) <= 255;
}

std::string DigitsOrNoise(std::mt19937& random) {
  static const char kPieces[] = "0123456789 x-+\t";
  std::string s;
  for (int n = int(random() % 24); n > 0; --n) s += kPieces[random() % (sizeof kPieces - 1)];
  return s;
}

// Lines near the grammar (digits, spaces, a stray character, over-long numbers) and pure
// noise: the parser accepts exactly the lines the grammar accepts.
TEST(XMLFuzz, HeaderLinesFromNoise) {
  std::mt19937 random(7);
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    switch (i % 4) {
      case 0: line = "QVXML/1 " + DigitsOrNoise(random); break;
      case 1:
        line = "QVXML/1 ";
        line.append(std::to_string(random() % 300)).append(" ").append(std::to_string(random()));
        line.append(" ").append(std::to_string(random()));
        if (random() % 2) line.append(" ").append(DigitsOrNoise(random));
        break;
      case 2: line = Mutate(random, "QVXML/1 2 1234 56789 extra"); break;
      default: line = RandomBytes(random, 40); break;
    }
    bool expected = IsHeaderByGrammar(line);
    ASSERT_EQ(XMLHelper::IsXMLStreamHeaderLine(line), expected) << "line: " << line;
    accepted += expected;
  }
  // Both outcomes were exercised.
  EXPECT_GT(accepted, 1000);
  EXPECT_LT(accepted, 19000);
  EXPECT_FALSE(XMLHelper::IsXMLStreamHeaderLine("QVXML/1 2 1 1" + std::string(250, ' ')));
  EXPECT_FALSE(XMLHelper::IsXMLStreamHeaderLine(std::string("QVXML/1 2 1 1\0 ", 16)));
}

// Every message announces exactly the bytes that follow it (or announces too many and sends
// none), so the stream stays in step and one connection serves the whole run.
TEST(XMLFuzz, ReceiverRefusesDamagedDocuments) {
  CNetConnection listener;
  CNetConnection client;
  uint16_t port = listener.Listen(false, 0, 0, 1);
  client.Connect("127.0.0.1", port, 5);
  std::unique_ptr<CNetConnection> server(listener.Accept(5));
  CDataCompressor slot;
  std::mt19937 random(42);

  std::string xml = kConfig;
  std::string packed[4];
  for (int m = 0; m < 4; ++m) packed[m] = CDataCompressionServices::Compress(m, xml);

  int accepted = 0, refused = 0;
  for (int i = 0; i < 3000; ++i) {
    int method = int(random() % 5);  // 4 is unknown
    std::string body;
    uint64_t xmlLength = xml.size();
    switch (random() % 4) {
      case 0: body = packed[method % 4]; break;
      case 1: body = Mutate(random, packed[method % 4]); break;
      case 2: body = RandomBytes(random, 200); break;
      default:
        body = packed[method % 4];
        xmlLength = random() % 3 == 0 ? (uint64_t(1) << 40) : random() % 4000;
        break;
    }
    bool oversized = random() % 20 == 0;
    std::string header = "QVXML/1 " + std::to_string(method) + " " +
                         (oversized ? std::string("300000000") : std::to_string(body.size())) +
                         " " + std::to_string(xmlLength) + "\n";
    // A refused announcement is not read past its line: send no body after it.
    bool refusedUnread = oversized || xmlLength > XMLHelper::kMaxXMLStreamBody;
    client.Write(header + (refusedUnread ? std::string() : body), 5);
    std::string line;
    server->ReadLine(line, 5);
    ASSERT_TRUE(XMLHelper::IsXMLStreamHeaderLine(line));
    try {
      mxml_node_t* root = XMLHelper::ReceiveXMLFromConnection(*server, 5, line, slot).release();
      ++accepted;
      if (root) mxmlDelete(root);
    } catch (const HierarchicalException& e) {
      ASSERT_TRUE(e.FindLevel(XMLErrors::kClass, 2)) << e.LevelLines();
      ++refused;
    }
  }
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
