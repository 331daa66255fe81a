#include "toolbelt/UTF16Helpers.h"

#include <gtest/gtest.h>

namespace {

struct CaseCase {
  std::u16string text;
  std::u16string lower;
  std::u16string upper;
};

class CaseMapping : public ::testing::TestWithParam<CaseCase> {};

void PrintTo(const CaseCase& c, std::ostream* os) { *os << c.text.size() << " units"; }

TEST_P(CaseMapping, LowerAndUpper) {
  const CaseCase& c = GetParam();
  std::u16string text = c.text;
  ConvToLower(text);
  EXPECT_EQ(text, c.lower);
  text = c.text;
  ConvToUpper(text);
  EXPECT_EQ(text, c.upper);
  EXPECT_EQ(ToLowerCopy(c.text), c.lower);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CaseMapping,
    ::testing::Values(CaseCase{u"", u"", u""},
                      CaseCase{u"Report.PDF", u"report.pdf", u"REPORT.PDF"},
                      CaseCase{u"Stra\u00dfe", u"stra\u00dfe", u"STRASSE"},     // grows
                      CaseCase{u"\u0130", u"i\u0307", u"\u0130"},               // grows lower
                      CaseCase{u"\u0391\u03a3", u"\u03b1\u03c2", u"\u0391\u03a3"},  // final sigma
                      CaseCase{u"\U00010400", u"\U00010428", u"\U00010400"},    // Deseret
                      CaseCase{u"\u00c9T\u00c9", u"\u00e9t\u00e9", u"\u00c9T\u00c9"}));

TEST(UTF16Helpers, Lengths) {
  EXPECT_EQ(UTF16Length(nullptr), 0u);
  EXPECT_EQ(UTF16Length(u"abc"), 3u);
  std::u16string mixed = u"a\U0001F600b";
  EXPECT_EQ(mixed.size(), 4u);
  EXPECT_EQ(UTF16CodePointCount(mixed), 3u);
  EXPECT_EQ(UTF16CodePointCount(std::u16string(1, char16_t(0xD800))), 1u);
  EXPECT_EQ(UTF16SafePrefixLength(mixed, 2), 1u);  // would split the pair
  EXPECT_EQ(UTF16SafePrefixLength(mixed, 3), 3u);
  EXPECT_EQ(UTF16SafePrefixLength(mixed, 10), 4u);
}

TEST(UTF16Helpers, LoneSurrogatesSurviveLowering) {
  std::u16string text = u"A";
  text.push_back(char16_t(0xDC00));
  text += u"B";
  ConvToLower(text);
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[0], u'a');
  EXPECT_EQ(text[1], char16_t(0xDC00));
  EXPECT_EQ(text[2], u'b');
}

}  // namespace
