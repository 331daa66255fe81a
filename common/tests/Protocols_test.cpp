// The three vocabularies compile together and keep the handshake texts both sides compare
// byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "common/CrawlerProtocol.h"
#include "common/ExtractorProtocol.h"
#include "common/QuorvalProtocol.h"

namespace {

// One row per vocabulary, pairing the header's values with literals written out here. The texts
// are std::string so that EXPECT_EQ compares characters; two const char pointers would be compared
// by address.
struct Handshake {
  const char* protocol;
  std::string greeting, answer;
  int major, minor;
  std::string expectedGreeting, expectedAnswer;
  int expectedMajor;
};

TEST(Protocols, HandshakeTexts) {
  const Handshake cases[] = {
      {"query", QuorvalProtocol::greating, QuorvalProtocol::greatingAnswer,
       QuorvalProtocol::currentMajorVersion, QuorvalProtocol::currentMinorVersion,
       "Hello Quorval", "Welcome to Quorval", 4},
      {"crawler", CrawlerProtocol::greating, CrawlerProtocol::greatingAnswer,
       CrawlerProtocol::currentMajorVersion, CrawlerProtocol::currentMinorVersion,
       "Hello Quorval FileCrawler", "Welcome to Quorval FileCrawler", 1},
      {"extractor", ExtractorProtocol::greating, ExtractorProtocol::greatingAnswer,
       ExtractorProtocol::currentMajorVersion, ExtractorProtocol::currentMinorVersion,
       "Hello Quorval FileExtractor", "Welcome to Quorval FileExtractor", 1},
  };
  for (const Handshake& c : cases) {
    // Names the row in a failure message, since all rows share the same check lines. EXPECT checks
    // don't stop the test, so one run reports every mismatching row.
    SCOPED_TRACE(c.protocol);
    EXPECT_EQ(c.greeting, c.expectedGreeting);
    EXPECT_EQ(c.answer, c.expectedAnswer);
    EXPECT_EQ(c.major, c.expectedMajor);
  }
  // Together with the majors in the table, these pin the query vocabulary at 4.2 and the crawler
  // one at 1.1.
  EXPECT_EQ(QuorvalProtocol::currentMinorVersion, 2);
  EXPECT_EQ(CrawlerProtocol::currentMinorVersion, 1);
}

}  // namespace
