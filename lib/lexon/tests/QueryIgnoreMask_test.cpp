/*
 * Searches text under an ignore mask, whose bits name the differences that do not count, and
 * checks that a match is reported as a range of the original text. The mask selects a mapping
 * table from CLexon, and the table then finds the first hit from an offset or a list of hits.
 * Folding a whole string under a mask is tested apart, through QuorvalQueryText. The tests share
 * no changing state, so their order does not matter.
 */
#include "bedrock/CUTFConverter.h"
#include "lexon/CLexon.h"
#include "lexon/QuorvalQuery.h"

#include <gtest/gtest.h>

namespace {

// --- What each bit ignores ------------------------------------------------------------------

struct MaskCase {
  const char* label;
  // Bits as the cases use them: 0x1 case, 0x2 accents, 0x4 punctuation, 0x8 blanks, 0x10 width and
  // ligatures, 0x20 kana.
  uint32_t mask;
  std::u16string token;
  std::u16string text;
  bool found;
  std::u16string hit;  // the cut of the original text
};

class FindMappedTextTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FindMappedTextTest, FindsUnderTheMask) {
  const MaskCase& c = GetParam();
  const CUnicodeMappingTable& table = CLexon::MappingTableForExactStringIgnoreMask(c.mask, true);
  size_t position = 0, length = 0;
  ASSERT_EQ(table.FindMappedText(c.text, c.token, 0, position, length), c.found);
  if (c.found) {
    // Compared as UTF-8 so that a failure prints readable text. Position and length are looked at
    // for a hit alone.
    EXPECT_EQ(CUTFConverter::ToUTF8(c.text.substr(position, length)), CUTFConverter::ToUTF8(c.hit));
  }
}

// Folding can change the length: STRASSE has 7 units but its hit Straße has 6, so the length must
// count original units. A token that is empty, or that the mask folds away to nothing, finds
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Bits, FindMappedTextTest,
    ::testing::Values(
        MaskCase{"exact", 0, u"York", u"new York", true, u"York"},
        MaskCase{"case kept", 0, u"york", u"new York", false, u""},
        MaskCase{"case c", 0x1, u"york", u"new YORK!", true, u"YORK"},
        MaskCase{"sharp s c", 0x1, u"STRASSE", u"die Straße", true, u"Straße"},
        MaskCase{"accents kept", 0x1, u"resume", u"my résumé", false, u""},
        MaskCase{"accents d", 0x2, u"resume", u"my résumé", true, u"résumé"},
        MaskCase{"decomposed d", 0x2, u"resume", u"my re\u0301sume\u0301.", true, u"re\u0301sume\u0301"},
        MaskCase{"punctuation kept", 0x0, u"email", u"an e-mail", false, u""},
        MaskCase{"punctuation p", 0x4, u"email", u"an e-mail", true, u"e-mail"},
        MaskCase{"blanks b", 0x8, u"NewYork", u"in New\n York", true, u"New\n York"},
        MaskCase{"width kept", 0x0, u"ABC", u"\uFF21\uFF22\uFF23", false, u""},
        MaskCase{"width m", 0x10, u"ABC", u"x\uFF21\uFF22\uFF23", true, u"\uFF21\uFF22\uFF23"},
        MaskCase{"ligature m", 0x10, u"file", u"a \uFB01le", true, u"\uFB01le"},
        MaskCase{"kana kept", 0x0, u"\u3072\u3089", u"\u30D2\u30E9", false, u""},
        MaskCase{"kana k", 0x20, u"\u3072\u3089", u"\u30D2\u30E9", true, u"\u30D2\u30E9"},
        MaskCase{"all bits", 0x3F, u"RESUME", u"(ré-sumé)", true, u"ré-sumé"},
        MaskCase{"emoji around", 0x3, u"uni", u"\U0001F600\u00DCn\u00EF\U0001F600", true, u"\u00DCn\u00EF"},
        MaskCase{"empty token", 0x3F, u"", u"abc", false, u""},
        MaskCase{"token of punctuation only", 0x4, u"--", u"a--b", false, u""}),
    [](const auto& info) {
      // Test names may hold letters, digits and underscores, so "case c" becomes case_c; labels
      // must stay distinct after this.
      std::string name;
      for (const char* p = info.param.label; *p; ++p) name += isalnum(*p) ? *p : '_';
      return name;
    });

TEST(FindMappedText, StartsAtTheGivenOffsetAndFindsAll) {
  const CUnicodeMappingTable& table = CLexon::MappingTableForExactStringIgnoreMask(1, true);
  const std::u16string text = u"Ab ab AB";
  size_t position = 0, length = 0;
  // Offset 1 lies inside the first "Ab", so the next hit is the one at 3.
  ASSERT_TRUE(table.FindMappedText(text, u"ab", 1, position, length));
  EXPECT_EQ(position, 3u);
  std::vector<std::pair<uint32_t, uint32_t>> hits;
  table.FindAllMappedText(text, u"AB", hits);
  EXPECT_EQ(hits, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {3, 2}, {6, 2}}));
  hits.clear();
  // The last argument caps the number of hits: two of the three are returned.
  table.FindAllMappedText(text, u"AB", hits, 2);
  EXPECT_EQ(hits.size(), 2u);
  // An offset beyond the 8 units of the text is a plain miss.
  EXPECT_FALSE(table.FindMappedText(text, u"ab", 99, position, length));
}

TEST(ApplyIgnoreMaskToString, FoldsAndIsIdempotent) {
  struct Row {
    uint32_t mask;
    std::u16string in, out;
  } rows[] = {{0, u"Ré-Sumé", u"Ré-Sumé"},
              {1, u"Ré-Sumé", u"ré-sumé"},
              {3, u"Ré-Sumé", u"re-sume"},
              {7, u"Ré-Sumé", u"resume"},
              {8, u"a b\tc", u"abc"}};
  // Folding the result again must change nothing, so text that is already folded can go through
  // once more.
  for (const Row& r : rows) {
    const std::u16string once = QuorvalQueryText::ApplyIgnoreMaskToString(r.in, r.mask, true);
    EXPECT_EQ(CUTFConverter::ToUTF8(once), CUTFConverter::ToUTF8(r.out)) << r.mask;
    EXPECT_EQ(QuorvalQueryText::ApplyIgnoreMaskToString(once, r.mask, true), once);
  }
  // Without the exact-string meaning the index fold is added.
  EXPECT_EQ(QuorvalQueryText::ApplyIgnoreMaskToString(u"Ré-Sumé", 0, false), u"resume");
  // Compares addresses: a bit outside the six known ones must lead to the same table object, not
  // to an equal copy.
  EXPECT_EQ(&CLexon::MappingTableForExactStringIgnoreMask(5, true),
            &CLexon::MappingTableForExactStringIgnoreMask(5 | 0x40, true));
}

}  // namespace
