/*
 * Feeds query strings to ParseSearchString and compares the resulting words, flattened by Describe
 * into one line of text, with an expected line. Parse wraps the call and also checks what a failed
 * parse leaves behind. Other suites write a criterion as a term with FormatSearchString and parse
 * it back, which holds writer and parser to the same syntax. The delimiter strings at the top
 * build the terms, and Utf8 makes them visible in expected lines and messages.
 */
#include "QuerySearchStringFormat.h"

#include "bedrock/CUTFConverter.h"
#include "lexon/QuorvalQuery.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using querytest::FormatSearchString;
using W = QuorvalSearchWord;

// One-unit strings, so that they can be joined with + to text. They must stay above kTwoDelims,
// which is built from R: objects at namespace scope are initialized in the order of their
// definitions.
const std::u16string R(1, QuorvalQueryText::sRegExpSearchStringDelimiter);
const std::u16string A(1, QuorvalQueryText::sAnchoredExactStringSearchStringDelimiter);
const std::u16string U(1, QuorvalQueryText::sUnanchoredExactStringSearchStringDelimiter);
const std::u16string O(1, QuorvalQueryText::sExactStringOptionsSearchStringStartDelimiter);
const std::u16string C(1, QuorvalQueryText::sExactStringOptionsSearchStringStopDelimiter);

// Shows the delimiters as marks such as <R>. The rest is converted unit by unit, which suits
// characters of one unit; a surrogate pair would be torn apart.
std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c == R[0]) out += "<R>";
    else if (c == A[0]) out += "<A>";
    else if (c == U[0]) out += "<U>";
    else if (c == O[0]) out += "<O>";
    else if (c == C[0]) out += "<C>";
    else out += CUTFConverter::ToUTF8(std::u16string(1, c));
  }
  return out;
}

// One line per word: text, flags in hex, distances, regular expression, exact string.
std::string Describe(const std::vector<W>& words) {
  std::ostringstream out;
  for (const W& w : words) {
    // Something written means a word came before. Even a word with empty text writes its blank and
    // flags, so the separator is not lost after it.
    if (out.tellp() > 0) out << " | ";
    // Flags add up in hex: 1 trailing wildcard, 2 excluded, 4 phrase start, 8 phrase end, 10 after
    // OR, 20 leading wildcard, 40 start of an excluded phrase. A one-word phrase is thus c (4 +
    // 8). Decimal is restored for the distances.
    out << Utf8(w.text) << " " << std::hex << w.flags << std::dec;
    // A negative distance means that the word belongs to no such group.
    if (w.groupDistance >= 0) out << " g" << w.groupDistance;
    if (w.phraseDistance >= 0) out << " p" << w.phraseDistance;
    if (!w.regExp.empty()) out << (w.regExpNegate ? " !re/" : " re/") << Utf8(w.regExp) << "/";
    if (!w.exactString.empty())
      out << (w.exactStringAnchored ? " A" : " U") << w.exactStringIgnoreMask << "/"
          << Utf8(w.exactString) << "/";
  }
  return out.str();
}

// Both optional results are set before the error return, so a caller can read them after a failure
// too.
std::string Parse(const std::u16string& text, bool* ok = nullptr, bool* stored = nullptr) {
  std::vector<W> words;
  std::vector<std::u16string> errors;
  bool needsStored = false;
  const bool parsed = QuorvalQueryText::ParseSearchString(text.c_str(), words, errors, needsStored);
  if (ok) *ok = parsed;
  if (stored) *stored = needsStored;
  if (!parsed) {
    // A failed parse must leave no half-read words and exactly one message. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(errors.size(), 1u);
    return "error";
  }
  return Describe(words);
}

// --- Plain syntax -------------------------------------------------------------------------

struct ParseCase {
  const char* label;
  std::u16string text;
  std::string expected;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheWords) { EXPECT_EQ(Parse(GetParam().text), GetParam().expected); }

// In the excluded phrase, 44 is 40 + 4 on its first word, while its last has a plain 8. OR marks
// the word after it, so c in "c d" gets 10 + 4 = 14. A {2} before quoted parts gives them p2, and
// the unquoted d after them gets none; inside the quotes, {3} sets a g distance on the first word.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ParseTest,
    ::testing::Values(
        ParseCase{"empty", u"", ""}, ParseCase{"blanks", u"  \t ", ""},
        ParseCase{"words", u"alpha  beta", "alpha 0 | beta 0"},
        ParseCase{"minus", u"-alpha beta", "alpha 2 | beta 0"},
        ParseCase{"wildcards", u"rep* *port *ort*", "rep 1 | port 20 | ort 21"},
        ParseCase{"phrase", u"\"big red dog\"", "big 4 | red 0 | dog 8"},
        ParseCase{"one-word phrase", u"\"dog\"", "dog c"},
        ParseCase{"excluded phrase", u"-\"red dog\" cat", "red 44 | dog 8 | cat 0"},
        ParseCase{"empty phrase", u"\"\" a", "a 0"},
        ParseCase{"or", u"a OR b OR \"c d\"", "a 0 | b 10 | c 14 | d 8"},
        ParseCase{"lower-case or is a word", u"a or b", "a 0 | or 0 | b 0"},
        ParseCase{"group", u"\"{3} a b c\"", "a 4 g3 | b 0 | c 8"},
        ParseCase{"group with exclusion", u"\"{3} -a b*\"", "a 6 g3 | b 9"},
        ParseCase{"set of phrases", u"{2} \"a\" -\"b c\" d",
                  "a c p2 | b 44 p2 | c 8 p2 | d 0"},
        ParseCase{"unicode", u"Ünïcödé 東京", "Ünïcödé 0 | 東京 0"},
        ParseCase{"regexp", R + u"a.+b" + R, " 0 re/a.+b/"},
        ParseCase{"excluded regexp", u"-" + R + u"x" + R + u" y", " 2 !re/x/ | y 0"},
        ParseCase{"anchored", A + O + u"cd" + C + u"New York" + A,
                  "New York 0 A3/New York/"},
        ParseCase{"unanchored", U + O + C + u"ew Yo" + U + u" z", " 0 U0/ew Yo/ | z 0"},
        ParseCase{"word next to a phrase", u"a\"b c\"", "a 0 | b 4 | c 8"}),
    [](const auto& info) {
      std::string name;
      for (const char* p = info.param.label; *p; ++p) name += isalnum(*p) ? *p : '_';
      return name;
    });

// --- Syntax errors --------------------------------------------------------------------------

class SyntaxErrorTest : public ::testing::TestWithParam<std::u16string> {};

TEST_P(SyntaxErrorTest, IsReportedNotGuessed) {
  bool ok = true;
  EXPECT_EQ(Parse(GetParam(), &ok), "error") << Utf8(GetParam());
  EXPECT_FALSE(ok);
}

// Besides unclosed quotes, braces and delimiters, these are signs with nothing to act on (a lone
// minus or star, an OR lacking a side), a star within a word, an empty regular expression, an
// exact string without its option part, and the unknown option letter z.
INSTANTIATE_TEST_SUITE_P(
    Errors, SyntaxErrorTest,
    ::testing::Values(u"\"open phrase", u"a -", u"- a", u"*", u"a*b", u"OR a", u"a OR",
                      u"a OR OR b", u"{x} \"a\"", u"{3", u"\"{3 a b\"", R + u"abc",
                      R + R, A + u"abc" + A, A + O + u"cz" + C + u"abc" + A,
                      U + O + C + u"abc", U + O + u"c"));

// --- Round trip of the application's terms ------------------------------------------------

struct RoundTripCase {
  const char* label;
  std::u16string typed;
  // Number of the criterion's kind, as FormatSearchString reads it; proximity counts for 6,
  // ignoreMask for 7, 10 and 11, regexOptions for 8 and 9.
  int op;
  int proximity;
  int ignoreMask;
  int regexOptions;
  std::u16string term;    // what the application writes
  std::string criterion;  // what the parser must read back
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, TermReadsBackAsTheCriterion) {
  const RoundTripCase& c = GetParam();
  const std::u16string term = FormatSearchString(c.typed, c.op, c.proximity, c.ignoreMask,
                                                 c.regexOptions);
  // EXPECT lets the parse below run even if the term differs, so a failure shows whether writer,
  // parser or both have changed.
  EXPECT_EQ(Utf8(term), Utf8(c.term));
  EXPECT_EQ(Parse(term), c.criterion);
}

// The letters b and c after the delimiters are hex digits themselves, so the parser must end the
// escape after four digits: \xe001b reads back as the delimiter and b.
const std::u16string kTwoDelims = u"a" + R + u"b" + R + u"c";

// For the unanchored case, mask 1 + 4 writes "cp" and reads back as U5, and the delimiter inside
// the text must not be taken for the closing one. In the phrase case, w* becomes 5: phrase start 4
// plus wildcard 1. Empty input gives an empty term, a bare "" or "{4} ", and each of them parses
// to no words.
INSTANTIATE_TEST_SUITE_P(
    Terms, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"regexp holding the delimiter twice", kTwoDelims, 8, 0, 0, 0,
                      R + u"a\\xe001b\\xe001c" + R, " 0 re/" + Utf8(kTwoDelims) + "/"},
        RoundTripCase{"excluded regexp with options", u"x+y", 9, 0, 0, 1 + 16,
                      u"-" + R + u"(*UCP)(?i)x+y" + R, " 2 !re/(*UCP)(?i)x+y/"},
        RoundTripCase{"excluded unanchored exact string", u"a" + U + u"b", 11, 0, 1 + 4, 0,
                      u"-" + U + O + u"cp" + C + u"a" + U + u"b" + U,
                      " 2 U5/a<U>b/"},
        RoundTripCase{"anchored exact string", u"New York", 7, 0, 0, 0,
                      A + O + C + u"New York" + A, "New York 0 A0/New York/"},
        RoundTripCase{"empty regexp", u"", 8, 0, 0, 0, u"", ""},
        RoundTripCase{"empty excluded regexp", u"", 9, 0, 0, 0, u"", ""},
        RoundTripCase{"empty exact string", u"", 7, 0, 0, 0, u"", ""},
        RoundTripCase{"empty unanchored", u"", 10, 0, 0, 0, u"", ""},
        RoundTripCase{"empty excluded unanchored", u"", 11, 0, 0, 0, u"", ""},
        RoundTripCase{"phrase of no words", u"  ", 2, 0, 0, 0, u"\"\"", ""},
        RoundTripCase{"proximity of no words", u"", 6, 4, 0, 0, u"\"{4} \"", ""},
        RoundTripCase{"all words drop the minus", u"-a \"b c\"", 0, 0, 0, 0, u"a \"b c\"",
                      "a 0 | b 4 | c 8"},
        RoundTripCase{"exact phrase keeps the wildcard", u"w* \"x\"", 2, 0, 0, 0,
                      u"\"w* x\"", "w 5 | x 8"},
        RoundTripCase{"proximity of two words", u"a b", 6, 5, 0, 0, u"\"{5} a b\"",
                      "a 4 g5 | b 8"},
        RoundTripCase{"proximity of a word and a phrase", u"a \"b c\"", 6, 5, 0, 0,
                      u"{5} \"a\" \"b c\"", "a c p5 | b 4 p5 | c 8 p5"},
        RoundTripCase{"proximity with an excluded word", u"-a \"b c\"", 6, 5, 0, 0,
                      u"{5} -\"a\" \"b c\"", "a 4c p5 | b 4 p5 | c 8 p5"},
        RoundTripCase{"words excluded", u"a b", 3, 0, 0, 0, u"", ""},
        RoundTripCase{"phrase excluded", u"a b", 5, 0, 0, 0, u"", ""},
        RoundTripCase{"pattern as typed", u"a OR -b", 4, 0, 0, 0, u"a OR -b", "a 0 | b 12"}),
    [](const auto& info) {
      std::string name;
      for (const char* p = info.param.label; *p; ++p) name += isalnum(*p) ? *p : '_';
      return name;
    });

// --- Regular-expression options -------------------------------------------------------------

class RegExpOptionsTest : public ::testing::TestWithParam<int> {};

// The parsed expression still carries its option prefix, and RegExpOptionsOf splits it. For bits
// 17 it is (*UCP)(?i)a.b: 6 + 4 units of prefix, so the pattern starts at 10.
TEST_P(RegExpOptionsTest, WrittenOptionsReadBack) {
  const int bits = GetParam();
  const std::u16string term = FormatSearchString(u"a.b", 8, 0, 0, bits);
  std::vector<W> words;
  ASSERT_TRUE(QuorvalQueryText::ParseSearchString(term.c_str(), words));
  // Stops here if the count is wrong, since words[0] is read next.
  ASSERT_EQ(words.size(), 1u);
  const auto prefix = QuorvalQueryText::RegExpOptionsOf(words[0].regExp);
  EXPECT_EQ(int(prefix.optionBits), bits);
  EXPECT_EQ(words[0].regExp.substr(prefix.patternStart), u"a.b");
}

// No option, each bit alone, two mixtures, and 31 for all five together.
INSTANTIATE_TEST_SUITE_P(Bits, RegExpOptionsTest,
                         ::testing::Values(0, 1, 2, 4, 8, 16, 1 + 16, 31, 2 + 8));

// An anchored exact string keeps its text as a word and needs no stored texts; the other two kinds
// come back with empty word text and do.
TEST(ParseSearchString, NeedsStoredTextsOnlyForRegExpAndUnanchored) {
  // Starting from the opposite of the first expected values shows that Parse really set them.
  bool ok = false, stored = true;
  Parse(u"a \"b c\" " + A + O + C + u"x" + A, &ok, &stored);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(stored);
  Parse(u"a " + R + u"x" + R, &ok, &stored);
  EXPECT_TRUE(stored);
  Parse(U + O + C + u"x" + U, &ok, &stored);
  EXPECT_TRUE(stored);
}

}  // namespace
