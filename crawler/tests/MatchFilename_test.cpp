// Crawler::MatchFilename: only a star at either end is a wildcard.
#include <gtest/gtest.h>

#include "Crawler.h"

namespace {

// Rows give the pattern first, while MatchFilename takes the name first; the test body swaps them.
struct MatchCase {
  const char16_t* pattern;
  const char16_t* name;
  bool matches;
};

class MatchFilenameTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchFilenameTable, Decides) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(c.matches, Crawler::MatchFilename(c.name, c.pattern));
}

// A star at both ends finds the text anywhere, and a lone "*" matches even an empty name. In "**"
// one star is literal, so "ends*" matches and "ends" does not. An inner star and "?" stand for
// themselves. A name shorter than the literal part must fail without reading outside it: "*ab"
// needs two characters and "b" has one. An empty pattern matches just the empty name. Case and
// accents count: "mail" is not "Mail", and "cafe" has no "é".
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchFilenameTable,
    ::testing::Values(MatchCase{u"*.noindex", u"x.noindex", true},
                      MatchCase{u"*.noindex", u".noindex", true},
                      MatchCase{u"*.noindex", u"x.noindex2", false},
                      MatchCase{u"*.noindex", u"X.NOINDEX", false},
                      MatchCase{u"Mail*", u"Mail", true},
                      MatchCase{u"Mail*", u"Mailbox", true},
                      MatchCase{u"Mail*", u"mail", false},
                      MatchCase{u"Mail*", u"Mai", false},
                      MatchCase{u"*2019*", u"report 2019.pdf", true},
                      MatchCase{u"*2019*", u"report 2018.pdf", false},
                      MatchCase{u"a*b", u"a*b", true},
                      MatchCase{u"a*b", u"axb", false},
                      MatchCase{u"a?c", u"a?c", true},
                      MatchCase{u"a?c", u"abc", false},
                      MatchCase{u"", u"", true},
                      MatchCase{u"", u"x", false},
                      MatchCase{u"*", u"", true},
                      MatchCase{u"*", u"anything", true},
                      MatchCase{u"**", u"ends*", true},
                      MatchCase{u"**", u"ends", false},
                      MatchCase{u"*x", u"x", true},
                      MatchCase{u"*x", u"", false},
                      MatchCase{u"*ab", u"b", false},
                      MatchCase{u"ab*", u"a", false},
                      MatchCase{u"*é*", u"café crème", true},
                      MatchCase{u"*é*", u"cafe", false}));

}  // namespace
