/*
 * Checks which pieces of a single text a search string hits, with no index or engine involved. A
 * search string goes through ParseSearchString() into a list of words, and SearchOneDoc() runs
 * that list over the UTF-16 text and adds its hits to a vector. Hits() turns the vector into one
 * line of text, which the table of cases compares with the expected line. The tests after the
 * table call SearchOneDoc() directly, for input that a search string and a plain text cannot
 * express or for a list that is not empty at the start.
 */
#include "bedrock/CUTFConverter.h"
#include "lexon/QuorvalQuery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using W = QuorvalSearchWord;

// The delimiters as strings of one character, so that the cases can build queries with +. R, A and
// U stand on both sides of their expression; O and C enclose the options of an exact string and
// are written even when there are none.
const std::u16string R(1, QuorvalQueryText::sRegExpSearchStringDelimiter);
const std::u16string A(1, QuorvalQueryText::sAnchoredExactStringSearchStringDelimiter);
const std::u16string U(1, QuorvalQueryText::sUnanchoredExactStringSearchStringDelimiter);
const std::u16string O(1, QuorvalQueryText::sExactStringOptionsSearchStringStartDelimiter);
const std::u16string C(1, QuorvalQueryText::sExactStringOptionsSearchStringStopDelimiter);

// The hits, each as "<cut text>#<search word index>@<position>", joined by blanks: the cut
// shows that position and length frame exactly the matched characters.
std::string Hits(const std::u16string& text, const std::u16string& query) {
  std::vector<W> words;
  EXPECT_TRUE(QuorvalQueryText::ParseSearchString(query.c_str(), words));
  std::vector<QuorvalFoundWord> found;
  QuorvalQueryText::SearchOneDoc(text.data(), int32_t(text.size()), words, found);
  std::string out;
  // Starts below every valid position. Hits must come in text order, but two may share a position.
  int32_t previous = -1;
  for (const QuorvalFoundWord& f : found) {
    EXPECT_GE(f.position, previous) << "hits out of text order";
    previous = f.position;
    EXPECT_GE(f.position, 0);
    // A frame past the end would be cut short by substr() without notice, so the bounds are
    // checked on their own.
    EXPECT_LE(size_t(f.position + f.length), text.size());
    if (!out.empty()) out += ' ';
    out += CUTFConverter::ToUTF8(text.substr(size_t(f.position), size_t(f.length))) + "#" +
           std::to_string(f.searchWordIndex) + "@" + std::to_string(f.position);
  }
  return out;
}

struct Case {
  const char* label;
  std::u16string text;
  std::u16string query;
  std::string hits;
};

class SearchOneDocTest : public ::testing::TestWithParam<Case> {};

TEST_P(SearchOneDocTest, FindsExactlyTheHits) {
  EXPECT_EQ(Hits(GetParam().text, GetParam().query), GetParam().hits);
}

// Positions count UTF-16 units, so an emoji takes two: in "x Ünïcödé 😀 東京 ok" it fills 10 and 11,
// and "ok" starts at 16. The number after # counts all words of the query, excluded ones too: in
// -"red dog" dog the last word is 2. For {3}, "b" may be the third word after "a" but not the
// fourth. Decomposed text is framed with its combining mark, so the cut is longer than the query.
INSTANTIATE_TEST_SUITE_P(
    Hits, SearchOneDocTest,
    ::testing::Values(
        Case{"word", u"The cat sat on the mat.", u"cat", "cat#0@4"},
        Case{"folded like the index", u"Résumé, RÉSUMÉ and resume", u"Resume",
             "Résumé#0@0 RÉSUMÉ#0@8 resume#0@19"},
        Case{"unicode positions", u"x Ünïcödé 😀 東京 ok", u"unicode ok",
             "Ünïcödé#0@2 ok#1@16"},
        Case{"emoji before the word", u"😀😀 Ünïcödé", u"ÜNÏCÖDÉ", "Ünïcödé#0@5"},
        Case{"cjk", u"今日は東京へ行きます", u"東京", "東京#0@3"},
        Case{"decomposed text", u"cafe\u0301 ok", u"café", "cafe\xCC\x81#0@0"},
        Case{"wildcards", u"report reporter preport port", u"repo* *port",
             "report#0@0 reporter#0@7 preport#1@16 port#1@24"},
        Case{"both wildcards", u"airport sports", u"*port*", "airport#0@0 sports#0@8"},
        Case{"phrase only where adjacent", u"red dog, red big dog, red dog", u"\"red dog\"",
             "red#0@0 dog#1@4 red#0@22 dog#1@26"},
        Case{"excluded words give no hits", u"alpha beta", u"alpha -beta", "alpha#0@0"},
        Case{"excluded phrase gives no hits", u"red dog", u"-\"red dog\" dog", "dog#2@4"},
        Case{"word cut into a phrase", u"send e-mail, e mail, email", u"e-mail",
             "e#0@5 mail#0@7 e#0@13 mail#0@15"},
        Case{"proximity within", u"a x x b", u"\"{3} a b\"", "a#0@0 b#1@6"},
        Case{"proximity too far", u"a x x x b", u"\"{3} a b\"", ""},
        Case{"proximity set of phrases", u"big red dog x cat y z w v u s big red dog",
             u"{2} \"red dog\" \"cat\"", "red#0@4 dog#1@8 cat#2@14"},
        Case{"or adds both", u"apple pear", u"apple OR pear", "apple#0@0 pear#1@6"},
        Case{"regexp", u"id 12-34 and 5-6", R + u"[0-9]+-[0-9]+" + R, "12-34#0@3 5-6#0@13"},
        Case{"regexp with options", u"Foo FOO", R + u"(*UCP)(?i)foo" + R, "Foo#0@0 FOO#0@4"},
        Case{"negated regexp gives no hits", u"foo", u"-" + R + u"foo" + R, ""},
        Case{"bad regexp gives no hits", u"foo", R + u"(foo" + R, ""},
        Case{"unanchored exact string inside a word", u"New Yorker", U + O + C + u"w Yo" + U,
             "w Yo#0@2"},
        Case{"exact string keeps case", u"new york New York", A + O + C + u"New York" + A,
             "New York#0@9"},
        Case{"exact string ignoring case", u"new york New York", A + O + u"c" + C + u"New York" + A,
             "new york#0@0 New York#0@9"},
        Case{"anchored exact string needs whole words", u"New Yorker", A + O + C + u"New York" + A,
             ""},
        Case{"exact string on emoji text", u"😀 Ünï 😀", U + O + u"cd" + C + u"uni" + U,
             "Ünï#0@3"},
        Case{"match-all gives nothing", u"doesnotmatter", u"", ""}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, so everything else becomes
      // '_'. Labels must still differ after that, as test names have to be unique.
      std::string name;
      for (const char* p = info.param.label; *p; ++p) name += isalnum(*p) ? *p : '_';
      return name;
    });

// A match-all word fits the document as a whole and has no place in the text to point at. It is
// built by hand here, whereas the table's last case reaches it through an empty search string.
TEST(SearchOneDoc, MatchAllWordAndEmptyInputsGiveNoHits) {
  W all;
  all.text = W::kMatchAllText;
  all.flags = W::kMatchAll;
  std::vector<QuorvalFoundWord> found;
  const std::u16string text = u"doesnotmatter here";
  QuorvalQueryText::SearchOneDoc(text.data(), int32_t(text.size()), {all}, found);
  EXPECT_TRUE(found.empty());
  // With a length of 0 the text pointer may be null.
  QuorvalQueryText::SearchOneDoc(nullptr, 0, {all}, found);
  QuorvalQueryText::SearchOneDoc(text.data(), 0, {all}, found);
  EXPECT_TRUE(found.empty());
}

// The nested repeats can split a run of 20,000 letters in exponentially many ways, and the "b" at
// the end makes each of them fail at "$". Without a limit on matching, this would practically not
// end.
TEST(SearchOneDoc, PathologicalRegExpEndsWithinItsLimits) {
  std::u16string text(20000, u'a');
  text += u'b';
  std::vector<W> words;
  ASSERT_TRUE(QuorvalQueryText::ParseSearchString((R + u"(a+)+$" + R).c_str(), words));
  std::vector<QuorvalFoundWord> found;
  QuorvalQueryText::SearchOneDoc(text.data(), int32_t(text.size()), words, found);
  EXPECT_TRUE(found.empty());  // the limit stops it; no match, no hang
}

// The entry already in the list must stay in front: SearchOneDoc() does not clear what it is
// given, so a caller that reuses a list has to empty it. The new hit is "b", search word 0, at
// position 2 with length 1.
TEST(SearchOneDoc, AppendsToTheList) {
  std::vector<W> words;
  ASSERT_TRUE(QuorvalQueryText::ParseSearchString(u"b", words));
  std::vector<QuorvalFoundWord> found{QuorvalFoundWord{7, 7, 7, 7}};
  const std::u16string text = u"a b";
  QuorvalQueryText::SearchOneDoc(text.data(), int32_t(text.size()), words, found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1], (QuorvalFoundWord{1, 0, 2, 1}));
}

}  // namespace
