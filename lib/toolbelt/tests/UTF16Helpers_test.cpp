/*
 * Tests case mapping, lengths and safe prefixes of UTF-16 texts. The CaseMapping table holds fixed
 * expected texts, while LoweringMatchesIcuForExtensions compares with a direct ICU call, so that
 * the ASCII shortcut and the ICU path must agree. The remaining tests cover surrogates, paired and
 * alone.
 */
#include "toolbelt/UTF16Helpers.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <vector>

namespace {

struct CaseCase {
  std::u16string text;
  std::u16string lower;
  std::u16string upper;
};

class CaseMapping : public ::testing::TestWithParam<CaseCase> {};

// GoogleTest finds this through the argument's namespace and uses it to describe a failing row, so
// it must stay in the same namespace as CaseCase.
void PrintTo(const CaseCase& c, std::ostream* os) { *os << c.text.size() << " units"; }

TEST_P(CaseMapping, LowerAndUpper) {
  const CaseCase& c = GetParam();
  std::u16string text = c.text;
  ConvToLower(text);
  EXPECT_EQ(text, c.lower);
  // ConvToLower changed the text in place, so upper casing starts again from the original.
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

// Plain ASCII is lowered without ICU; every text must come out exactly as ICU's root lowering.
std::u16string IcuLower(const std::u16string& text) {
  // Three units for each input unit is the most that case mapping needs; the extra one leaves room
  // for the terminator and keeps the buffer non-empty for an empty text.
  std::u16string out(text.size() * 3 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strToLower(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                           reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), "",
                           &status);
  EXPECT_TRUE(U_SUCCESS(status));
  out.resize(size_t(n));
  return out;
}

TEST(UTF16Helpers, LoweringMatchesIcuForExtensions) {
  std::vector<std::u16string> texts = {
      u"", u"pdf", u"PDF", u"Pdf", u"tar.GZ", u"JPEG", u"x_Y-1", u"@[`{", u"\u007f",
      u"D\u00d6C", u"\u00c9t\u00e9", u"I\u0130", u"TXT\u03a3", u"m\U00010400v", u"\u212a",
      u"HTML\u0000X", u"\u00ff\u0178", u"\uff30\uff24\uff26"};
  // Single units 0 to 0xFF cross the border at 0x80, where the ASCII shortcut gives up and ICU
  // takes over.
  for (int c = 0; c < 0x100; ++c) texts.push_back(std::u16string(1, char16_t(c)));
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(testing::Message() << text.size() << " units, first " << int(text.empty() ? 0 : text[0]));
    EXPECT_EQ(ToLowerCopy(text), IcuLower(text));
    std::u16string inPlace = text;
    ConvToLower(inPlace);
    EXPECT_EQ(inPlace, IcuLower(text));
  }
}

TEST(UTF16Helpers, Lengths) {
  EXPECT_EQ(UTF16Length(nullptr), 0u);
  EXPECT_EQ(UTF16Length(u"abc"), 3u);
  // Four units: a, the pair 0xD83D 0xDE00, and b. A prefix of 2 would end between the pair's
  // halves, so it shrinks to 1.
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
  // A low surrogate with no high one before it; being beyond ASCII, it also sends the whole text
  // through ICU.
  text.push_back(char16_t(0xDC00));
  text += u"B";
  ConvToLower(text);
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[0], u'a');
  EXPECT_EQ(text[1], char16_t(0xDC00));
  EXPECT_EQ(text[2], u'b');
}

}  // namespace
