// Word breaks, offsets in the original text and the ignore-mask fold.
#include "lexon/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Expected {
  std::u16string word;
  uint32_t start;
  uint32_t length;
};

struct TokenCase {
  const char* name;
  std::u16string text;
  uint32_t mask;
  std::vector<Expected> tokens;
};

class TokenizeCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeCases, WordsAndOffsets) {
  const TokenCase& c = GetParam();
  Tokenizer tokenizer(c.mask);
  std::vector<Tokenizer::Token> tokens = tokenizer.Tokenize(c.text);
  ASSERT_EQ(tokens.size(), c.tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i].word, c.tokens[i].word) << "token " << i;
    EXPECT_EQ(tokens[i].start, c.tokens[i].start) << "token " << i;
    EXPECT_EQ(tokens[i].length, c.tokens[i].length) << "token " << i;
  }
}

const uint32_t kIndex = Tokenizer::kIndexMask;

INSTANTIATE_TEST_SUITE_P(
    Tokenizer, TokenizeCases,
    ::testing::Values(
        TokenCase{"Ascii", u"Hello, World!", kIndex, {{u"hello", 0, 5}, {u"world", 7, 5}}},
        TokenCase{"NoMaskKeepsCase", u"Hello World", 0, {{u"Hello", 0, 5}, {u"World", 6, 5}}},
        TokenCase{"Empty", u"", kIndex, {}},
        TokenCase{"OnlyPunctuation", u" ,;-- !", kIndex, {}},
        TokenCase{"Accents", u"Café crème", kIndex, {{u"cafe", 0, 4}, {u"creme", 5, 5}}},
        TokenCase{"AccentsKeptWithoutD", u"Café", Tokenizer::kIgnoreCase, {{u"café", 0, 4}}},
        // Decomposed input: the offsets count the combining mark of the original.
        TokenCase{"DecomposedAccent", u"Cafe\u0301 x", kIndex, {{u"cafe", 0, 5}, {u"x", 6, 1}}},
        TokenCase{"SharpS", u"Straße", kIndex, {{u"strasse", 0, 6}}},
        TokenCase{"StrokeLetters", u"Łódź Øre", kIndex, {{u"lodz", 0, 4}, {u"ore", 5, 3}}},
        // A character outside the BMP before a word moves its start by two code units.
        TokenCase{"SurrogatePairOffset", u"\U0001F600 abc", kIndex, {{u"abc", 3, 3}}},
        TokenCase{"ApostropheWithP", u"don't 3.14", kIndex, {{u"dont", 0, 5}, {u"314", 6, 4}}},
        TokenCase{"DottedNamesSplit", u"see file.txt at example.com", kIndex,
                  {{u"see", 0, 3}, {u"file", 4, 4}, {u"txt", 9, 3}, {u"at", 13, 2},
                   {u"example", 16, 7}, {u"com", 24, 3}}},
        TokenCase{"AcronymKept", u"U.S.A. e.g. x", kIndex, {{u"usa", 0, 5}, {u"eg", 7, 3}, {u"x", 12, 1}}},
        TokenCase{"ApostropheWithoutP", u"don't", Tokenizer::kIgnoreCase, {{u"don't", 0, 5}}},
        TokenCase{"FullWidth", u"ＡＢＣ", kIndex, {{u"abc", 0, 3}}},
        TokenCase{"KanaFold", u"カタカナ", Tokenizer::kIgnoreKana, {{u"かたかな", 0, 4}}},
        TokenCase{"Greek", u"ΣΟΦΙΑ", kIndex, {{u"σοφια", 0, 5}}}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST(Tokenizer, CjkRunIsSplitAndCoversTheRun) {
  // A Chinese sentence without spaces: ICU's dictionary yields several words whose offsets
  // lie inside the text, in order, without overlap.
  std::u16string text = u"我们今天去北京大学";
  Tokenizer tokenizer;
  std::vector<Tokenizer::Token> tokens = tokenizer.Tokenize(text);
  ASSERT_GT(tokens.size(), 1u);
  uint32_t next = 0;
  for (const Tokenizer::Token& t : tokens) {
    EXPECT_GE(t.start, next);
    EXPECT_EQ(text.substr(t.start, t.length), t.word);
    next = t.start + t.length;
  }
  EXPECT_LE(next, text.size());
}

TEST(Tokenizer, OverLongWordIsReturnedAndMarked) {
  std::u16string longWord(200, u'a');
  std::u16string text = u"short " + longWord + u" end";
  Tokenizer tokenizer;
  std::vector<Tokenizer::Token> tokens = tokenizer.Tokenize(text);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_FALSE(tokens[0].overLong);
  EXPECT_TRUE(tokens[1].overLong);
  EXPECT_EQ(tokens[1].length, 200u);
  EXPECT_FALSE(tokens[2].overLong);
  // The limit is on the FOLDED word's UTF-8 bytes: 40 "é" are 80 bytes as they are, 40 once
  // the accents are folded away.
  std::u16string accented(40, u'\u00e9');
  EXPECT_TRUE(Tokenizer(0).Tokenize(accented).at(0).overLong);
  EXPECT_FALSE(Tokenizer().Tokenize(accented).at(0).overLong);
}

struct FoldCase {
  const char* name;
  std::u16string text;
  uint32_t mask;
  std::u16string folded;
};

class FoldCases : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldCases, FoldText) {
  EXPECT_EQ(Tokenizer::FoldText(GetParam().text, GetParam().mask), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Tokenizer, FoldCases,
    ::testing::Values(
        FoldCase{"NoMaskIsIdentity", u"Ça va, Ünal?", 0, u"Ça va, Ünal?"},
        FoldCase{"CaseOnly", u"Ça VA", Tokenizer::kIgnoreCase, u"ça va"},
        FoldCase{"DiacriticsOnly", u"Ça VA", Tokenizer::kIgnoreDiacritics, u"Ca VA"},
        FoldCase{"PunctuationKeepsBlanks", u"a, b. c", Tokenizer::kIgnorePunctuation, u"a b c"},
        FoldCase{"BlanksKeepPunctuation", u"a, b.\tc", Tokenizer::kIgnoreBlanks, u"a,b.c"},
        FoldCase{"Ligature", u"ﬁne", Tokenizer::kIgnoreCompatibilityForms, u"fine"},
        FoldCase{"DottedCapitalI", u"İ", Tokenizer::kIgnoreCase | Tokenizer::kIgnoreDiacritics, u"i"},
        FoldCase{"KanaVoicingKept", u"ガ", Tokenizer::kIndexMask | Tokenizer::kIgnoreKana, u"が"},
        FoldCase{"AllBitsAscii", u"A-B c", Tokenizer::kAllIgnoreBits, u"abc"}),
    [](const ::testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

}  // namespace
