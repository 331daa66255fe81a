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
        // Identifiers: each part of a word joined by "_" is a word, at its own offset.
        TokenCase{"UnderscoreParts", u"spin_lock_irqsave(x)", kIndex,
                  {{u"spin", 0, 4}, {u"lock", 5, 4}, {u"irqsave", 10, 7}, {u"x", 18, 1}}},
        TokenCase{"UnderscoreEdges", u"__init__ _a b_ a__b MAX_PATH2 1_000 x.y_z _ __", kIndex,
                  {{u"init", 2, 4}, {u"a", 10, 1}, {u"b", 12, 1}, {u"a", 15, 1}, {u"b", 18, 1},
                   {u"max", 20, 3}, {u"path2", 24, 5}, {u"1", 30, 1}, {u"000", 32, 3},
                   {u"x", 36, 1}, {u"y", 38, 1}, {u"z", 40, 1}}},
        TokenCase{"UnderscoreWithoutMask", u"Snake_Case", 0, {{u"Snake", 0, 5}, {u"Case", 6, 4}}},
        TokenCase{"UnderscoreNextToOtherScripts", u"\u043c\u0438\u0440_\u6f22 caf\u00e9_cr\u00e8me", kIndex,
                  {{u"\u043c\u0438\u0440", 0, 3}, {u"\u6f22", 4, 1}, {u"cafe", 6, 4}, {u"creme", 11, 5}}},
        // E-mail addresses: each part is a word, so the address is found by its domain and
        // as a phrase; "@" alone or at an edge cuts nothing.
        TokenCase{"AddressParts", u"<balbi@kernel.org> jth2@x.de", kIndex,
                  {{u"balbi", 1, 5}, {u"kernel", 7, 6}, {u"org", 14, 3}, {u"jth2", 19, 4},
                   {u"x", 24, 1}, {u"de", 26, 2}}},
        TokenCase{"AddressEdges", u"@home a@ caf\u00e9@b\u00fcro.ch", kIndex,
                  {{u"home", 0, 5}, {u"a", 6, 2}, {u"cafe", 9, 4}, {u"buro", 14, 4},
                   {u"ch", 19, 2}}},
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

// ASCII and Latin-1 stretches are split without ICU's iterator; the words must be ICU's to
// the code unit, with either mask, also where they meet other scripts.
void ExpectSameAsICU(const std::u16string& text) {
  for (uint32_t mask : {0u, uint32_t(Tokenizer::kIndexMask)}) {
    Tokenizer tokenizer(mask);
    std::vector<Tokenizer::Token> fast = tokenizer.Tokenize(text), icu;
    tokenizer.TokenizeByICUForTest(text, icu);
    std::string shown;
    for (char16_t c : text) shown += c < 0x80 ? std::string(1, char(c)) : "\\u" + std::to_string(c);
    ASSERT_EQ(fast.size(), icu.size()) << "mask " << mask << " text " << shown;
    for (size_t i = 0; i < fast.size(); ++i) {
      EXPECT_EQ(fast[i].word, icu[i].word) << "mask " << mask << " token " << i << " text " << shown;
      EXPECT_EQ(fast[i].start, icu[i].start) << "mask " << mask << " token " << i << " text " << shown;
      EXPECT_EQ(fast[i].length, icu[i].length) << "mask " << mask << " token " << i << " text " << shown;
      EXPECT_EQ(fast[i].overLong, icu[i].overLong) << "mask " << mask << " token " << i << " text " << shown;
    }
  }
}

// A small reproducible random source for the generated texts.
struct Lcg {
  uint32_t seed;
  uint32_t operator()() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  }
};

TEST(Tokenizer, AsciiAndLatinWordsAreICUWords) {
  const std::u16string texts[] = {
      // apostrophes, quotes
      u"don't 'quoted' rock'n'roll O'Neil's '' a'' ''a a'1 1'a 1'000",
      u"it\u2019s \u2018x\u2019 l\u2019homme",
      // digits with separators
      u"3.14 1,000,000 1;2 1.2.3 1..2 1,,2 .5 5. -7 +8 1e10 0x1F 12:30 2024-01-02 1_000 v1.2b",
      // underscores
      u"_ __ ___ a_ _a 1_ _1 a_1 1_a snake_case __init__ a_.b 1_,2",
      // hyphens, dashes, slashes
      u"well-known e-mail -- \u2014 a\u2010b a/b c:\\path\\x.txt",
      // URLs, e-mail addresses, colons, at signs
      u"https://www.example.com/a/b?c=d&e=f#frag mailto:x.y@example.org user@host @ @@ a@ @1 1@",
      u"a:b 1:2 a::b std::vector x.y.z U.S.A. e.g. i.e.,",
      // dotted names: split or not by the kind of the whole word (number when it ends in one)
      u"a.b1 file.txt2 x.y_1 x.y_ a.b'c1 1a.b a1.b os.path py3.11 u.s.a1 a.b.c_d",
      // blanks and line ends
      u"a\r\nb\rc\nd\te\vf\fg  h \u00a0i\u3000j\u2028k",
      // CJK, kana, Thai, Hangul, next to ASCII
      u"abc\u6211\u4eec\u4eca\u5929def 123\u5e74 \u30ab\u30bf\u30ab\u30caabc x\u0e20\u0e32\u0e29\u0e32y \ud55c\uad6d\uc5b4ok",
      // emoji, ZWJ sequences, regional indicators, lone surrogates
      u"hi\U0001F600there \U0001F468\u200D\U0001F469 \U0001F1EB\U0001F1F7",
      u"a\xD800" u"b c\xDC00" u"d",
      // combining marks, format characters, soft hyphen
      u"e\u0301t\u00e9 a \u0301b x\u00ady co\u200bop n\u0303o\u0308 \u0301",
      // Latin letters, middle dot, other scripts after ASCII punctuation
      u"na\u00efve caf\u00e9. l\u00b7l \u00e9t\u00e9,\u00e9t\u00e9 \u0391\u03b8\u03ae\u03bd\u03b1 \u043c\u0438\u0440.",
      u"\u05e9\u05dc\u05d5\u05dd\"x \u05d0'\u05d1 a\"b",
      // Latin-1: letters, the feminine and masculine ordinals, micro, symbols between words,
      // the line end U+0085 and the soft hyphen that words absorb
      u"Stra\u00dfe \u00c6sop \u00fcber-\u00e4hnlich 1\u00aa 2\u00ba 5\u00b5m 3\u00d74 \u00bfqu\u00e9? \u00a9x \u00b2y",
      u"l\u00b7l 1\u00b72 a\u00b7 \u00b7a \u00e9.\u00e9 \u00e9'\u00e9 \u00ff\u0085\u00ff co\u00adop \u00ad\u00e9 \u00e9\u00ad",
      u"", u" ", u"a", u"\u00e9", u".", u"x.", u"\n\n",
  };
  for (const std::u16string& text : texts) ExpectSameAsICU(text);
}

TEST(Tokenizer, RandomTextsGiveICUWords) {
  // Letters, digits and every character that ICU's word rules treat apart, ASCII and not.
  const std::u16string alphabet =
      u"aZq19._,;:'\"@_-/ \t\r\n\v\f#+()\u00e9\u00df\u00b5\u00d7\u0085\u0301\u00a0\u00ad\u00b7\u2019"
      u"\u200d\u3000\u4e2d"
      u"\u30a2\u0e01\U0001F600";  // the pair's halves come apart too
  Lcg next{12345};
  for (int n = 0; n < 20000; ++n) {
    std::u16string text;
    for (uint32_t len = 1 + next() % 24; len > 0; --len) text.push_back(alphabet[next() % alphabet.size()]);
    ExpectSameAsICU(text);
    if (HasFailure()) break;
  }
}

TEST(Tokenizer, LatinWordsFoldAsFoldTextFoldsThem) {
  // Words of ASCII and Latin-1 fold through a table per mask; every mask must give what
  // FoldText gives for the word's own characters.
  std::u16string letters = u"aZ19_.'@\u00b7\u00aa\u00b5\u00ba";
  for (char16_t c = 0xC0; c <= 0xFF; ++c)
    if (c != 0xD7 && c != 0xF7) letters.push_back(c);
  for (uint32_t mask = 0; mask <= Tokenizer::kAllIgnoreBits; ++mask) {
    Tokenizer tokenizer(mask);
    Lcg next{99 + mask};
    for (int n = 0; n < 300; ++n) {
      std::u16string text;
      for (uint32_t len = 1 + next() % 9; len > 0; --len) text.push_back(letters[next() % letters.size()]);
      for (const Tokenizer::Token& t : tokenizer.Tokenize(text))
        ASSERT_EQ(t.word, Tokenizer::FoldText(std::u16string_view(text).substr(t.start, t.length), mask))
            << "mask " << mask << " word " << n;
    }
  }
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
