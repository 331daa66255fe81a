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

// Runs of ASCII of every length next to every kind of character and broken sequence: the
// text converts as its pieces do one by one, both ways.
TEST(CUTFConverter, AsciiRunsOfAnyLengthConvertAsTheirPieces) {
  const std::pair<std::string, std::u16string> sPieces[] = {
      {"\xc3\xa9", u"\u00e9"},       {"\xe2\x80\x96", u"\u2016"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"}, {"\xff", u"\ufffd"},
      {"\xe2\x80", u"\ufffd"},        {"\x7f", u"\u007f"}};
  for (const auto& [piece8, piece16] : sPieces) {
    for (size_t run = 0; run <= 17; ++run) {
      const std::string ascii(run, 'k');
      const std::u16string ascii16(run, u'k');
      std::string utf8;
      std::u16string expected;
      for (int i = 0; i < 40; ++i) {  // the UTF-8 outgrows its first guess of room
        utf8 += ascii + piece8;
        expected += ascii16 + piece16;
      }
      std::u16string wide;
      EXPECT_TRUE(CUTFConverter::ConvertUTF8toUTF16(utf8, wide, 1));
      EXPECT_EQ(wide, expected) << "run " << run;
      if (piece16 == u"\ufffd") continue;  // broken input does not come back
      std::string narrow;
      EXPECT_TRUE(CUTFConverter::ConvertUTF16toUTF8(wide, narrow, 1));
      EXPECT_EQ(narrow, utf8) << "run " << run;
    }
  }
}

// With mode 0 a conversion stops at the first ill-formed sequence; what came before it stays.
TEST(CUTFConverter, StrictConversionKeepsWhatCameBefore) {
  std::u16string wide;
  EXPECT_FALSE(CUTFConverter::ConvertUTF8toUTF16("twelve chars\xff rest", wide, 0));
  EXPECT_EQ(wide, u"twelve chars");
  std::string narrow;
  EXPECT_FALSE(CUTFConverter::ConvertUTF16toUTF8(u"twelve chars\xe9" + std::u16string(1, char16_t(0xDC00)) + u"x",
                                                 narrow, 0));
  EXPECT_EQ(narrow, "twelve chars\xc3\xa9");
}

TEST(CUTFConverter, LoneSurrogatesBecomeReplacementCharacters) {
  std::string narrow;
  EXPECT_TRUE(CUTFConverter::ConvertUTF16toUTF8(std::u16string(u"a") + char16_t(0xD800) + u"b", narrow, 1));
  EXPECT_EQ(narrow, "a\xef\xbf\xbd" "b");
  EXPECT_FALSE(CUTFConverter::ConvertUTF16toUTF8(std::u16string(1, char16_t(0xDC00)), narrow, 0));
}

}  // namespace
