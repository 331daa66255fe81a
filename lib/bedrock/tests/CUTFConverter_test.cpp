#include "bedrock/CUTFConverter.h"

#include <gtest/gtest.h>

namespace {

struct RoundTrip {
  const char* utf8;
  std::u16string utf16;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << '"' << c.utf8 << '"'; }

class UTFRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(UTFRoundTrip, BothWays) {
  const RoundTrip& c = GetParam();
  std::u16string wide;
  EXPECT_TRUE(CUTFConverter::ConvertUTF8toUTF16(c.utf8, wide, 1));
  EXPECT_EQ(wide, c.utf16);
  std::string narrow;
  EXPECT_TRUE(CUTFConverter::ConvertUTF16toUTF8(wide, narrow, 1));
  EXPECT_EQ(narrow, c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UTFRoundTrip,
    ::testing::Values(RoundTrip{"", u""}, RoundTrip{"ascii", u"ascii"},
                      RoundTrip{"\xc3\xa9t\xc3\xa9 \xe2\x80\x96", u"\u00e9t\u00e9 \u2016"},
                      RoundTrip{"\xef\xbf\xbf", u"\uffff"},
                      RoundTrip{"\xf0\x9f\x98\x80|\xf4\x8f\xbf\xbf", u"\U0001F600|\U0010FFFF"}));

struct Broken {
  std::string utf8;
  std::u16string expected;
};

void PrintTo(const Broken& c, std::ostream* os) { *os << c.utf8.size() << " bytes"; }

class UTFBroken : public ::testing::TestWithParam<Broken> {};

TEST_P(UTFBroken, BecomesReplacementCharacters) {
  const Broken& c = GetParam();
  std::u16string wide;
  EXPECT_TRUE(CUTFConverter::ConvertUTF8toUTF16(c.utf8, wide, 1));
  EXPECT_EQ(wide, c.expected);
  EXPECT_FALSE(CUTFConverter::ConvertUTF8toUTF16(c.utf8, wide, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, UTFBroken,
    ::testing::Values(Broken{"a\xff" "b", u"a\ufffdb"},             // never a lead byte
                      Broken{"\xc3", u"\ufffd"},                    // cut short at the end
                      Broken{"\xe2\x80" "x", u"\ufffdx"},           // cut short inside
                      Broken{"\xc0\xaf", u"\ufffd"},                // overlong "/"
                      Broken{"\xed\xa0\x80", u"\ufffd"},            // encoded surrogate
                      Broken{"\xf4\x90\x80\x80", u"\ufffd"},        // past U+10FFFF
                      Broken{"\x80" "z", u"\ufffdz"}));             // lone continuation

TEST(CUTFConverter, LoneSurrogatesBecomeReplacementCharacters) {
  std::string narrow;
  EXPECT_TRUE(CUTFConverter::ConvertUTF16toUTF8(std::u16string(u"a") + char16_t(0xD800) + u"b", narrow, 1));
  EXPECT_EQ(narrow, "a\xef\xbf\xbd" "b");
  EXPECT_FALSE(CUTFConverter::ConvertUTF16toUTF8(std::u16string(1, char16_t(0xDC00)), narrow, 0));
}

}  // namespace
