// QuorvalQuery: the query records of the index engine and its Xapian-free query services
// (the query-string parser, the search-string delimiters, hit finding in a text, the
// exact-string ignore mask).
//
// The records (QuorvalSearchWord, QuorvalQuery, QuorvalFoundWord) are plain values. The class
// QuorvalQueryText holds only static functions and constants; it is stateless and safe for
// concurrent access. The engine class Quorval derives from it, so that callers write
// Quorval::SearchWord, Quorval::ParseSearchString, Quorval::sRegExpSearchStringDelimiter, …
// The application links only this part (target lexon_text), never the Xapian engine.
//
// Query-string syntax (what ParseSearchString reads)
// ---------------------------------------------------
// A query is a sequence of items separated by white space:
//   word            a run of characters up to white space, a double quote or a delimiter
//                   character. One "*" before and/or after the word is a wildcard (flags
//                   kWildcardBefore / kWildcardAfter); a "*" inside a word or a "*" alone is
//                   a syntax error. A word is matched through the index's tokenizer and
//                   folding; a word that the tokenizer cuts into several tokens ("e-mail")
//                   matches them as a phrase.
//   "w1 w2 …"       a phrase: the words must follow each other. The first word carries
//                   kGroupStart, the last kGroupEnd (a one-word phrase carries both).
//                   Inside quotes a word with a leading "-" is an excluded word (kExcluded).
//                   An empty phrase ("") reads as nothing.
//   "{N} w1 w2 …"   a proximity group: the words must occur within N words of each other;
//                   the first word carries kGroupStart and groupDistance = N, the last
//                   kGroupEnd.
//   {N} "p1" "p2 …" a proximity set of phrases: {N} followed by quoted phrases (each may be
//                   preceded by "-"); every word of those phrases gets phraseDistance = N,
//                   and the phrases must occur within N words of each other. The set ends
//                   at the first item that is not a quoted phrase.
//   -term           a leading minus excludes the word (kExcluded), the phrase (its first
//                   word carries kExcludedPhraseStart | kGroupStart), the regular expression
//                   or the exact string that follows it without a blank.
//   a OR b          "OR" (upper case, alone) between two terms: the first word of the term
//                   after it carries kOrWithPrevious. "OR" at the start, at the end or twice
//                   is a syntax error.
//   R…R             a regular expression between two sRegExpSearchStringDelimiter: one word
//                   with an empty text and regExp = the pattern. In the pattern the escape
//                   "\x" + the delimiter's code in lower-case hex ("%02x") stands for the
//                   delimiter itself and is turned back into it. The pattern may begin with
//                   "(*UCP)" and with an option group "(?" letters ")" of i (caseless),
//                   m (multi-line), s (dot matches line ends), u or U (ungreedy);
//                   RegExpOptionsOf() reads them.
//   A O x O' s A    an anchored exact string: sAnchoredExactStringSearchStringDelimiter,
//                   sExactStringOptionsSearchStringStartDelimiter, option letters x (from
//                   "cdpbmk", the ignore mask, see CUnicodeMappingTable.h),
//                   sExactStringOptionsSearchStringStopDelimiter, the string s taken as it
//                   is, and the same opening delimiter. One word with text = s and
//                   exactString = s, exactStringAnchored = true: it matches whole words only
//                   (the match starts at a word start and ends at a word end).
//   U O x O' s U    the same with sUnanchoredExactStringSearchStringDelimiter: one word with
//                   an empty text and exactString = s, exactStringAnchored = false; it matches
//                   anywhere, inside words too.
//                   The string may hold any character, delimiters included: the term ends at
//                   the first closing delimiter that is followed by white space or the end of
//                   the query (else at the last one).
// Syntax errors: an unclosed quote, regular expression or exact string, an exact string
// without its option delimiters or with an unknown option letter, a bad "{N}", a lone "-",
// a misplaced "*" and a misplaced "OR". An empty query (or one of blanks only) is no error
// and yields no words: it finds nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One parsed search term (a word, a phrase member, a regular expression or an exact string).
struct QuorvalSearchWord {
  // Flag bits.
  static constexpr uint32_t kWildcardAfter = 0x01;          // "*" follows the word
  static constexpr uint32_t kExcluded = 0x02;               // "-" precedes the word
  static constexpr uint32_t kGroupStart = 0x04;             // opens a phrase or group
  static constexpr uint32_t kGroupEnd = 0x08;               // closes a phrase or group
  static constexpr uint32_t kOrWithPrevious = 0x10;         // or-ed with the previous term
  static constexpr uint32_t kWildcardBefore = 0x20;         // "*" precedes the word
  static constexpr uint32_t kExcludedPhraseStart = 0x40;    // opens a phrase preceded by "-"
  static constexpr uint32_t kMatchAll = 0x100;              // matches every live document
  static constexpr uint32_t kSingleWordHint = 0x200;        // one word on field 8 alone
  // The bits that the parser sets and every flag rewriting keeps.
  static constexpr uint32_t kParserKeptBits = kWildcardAfter | kWildcardBefore;
  // The word text of a match-all word.
  static constexpr const char16_t* kMatchAllText = u"doesnotmatter";

  std::u16string text;              // the word as typed (UTF-16), without "*" and "-"
  uint32_t flags = 0;
  int32_t groupDistance = -1;       // on a group's first word: the window in words; -1 none
  int32_t phraseDistance = -1;      // phrases of a proximity set: their window; -1 none
  std::u16string regExp;            // a regular expression (empty: none)
  bool regExpNegate = false;        // the documents must NOT match regExp
  std::u16string exactString;       // an exact string (empty: none)
  uint32_t exactStringIgnoreMask = 0;  // bits of CUnicodeMappingTable
  bool exactStringAnchored = false;    // true: whole words only

  bool IsExcluded() const { return (flags & (kExcluded | kExcludedPhraseStart)) != 0; }
  bool HasUnanchoredExactString() const { return !exactString.empty() && !exactStringAnchored; }
  bool operator==(const QuorvalSearchWord&) const = default;
};

// One engine query: its search words and one weight per field.
struct QuorvalQuery {
  // Field numbers (the order in which a document's nine texts are added and stored).
  enum Field : int {
    kContent = 0,
    kFileName = 1,
    kContainer = 2,
    kPeople = 3,
    kKeywords = 4,
    kOtherMetadata = 5,
    kTitle = 6,
    kTags = 7,
    kSpotlightAttributes = 8,
  };
  static constexpr int kFieldCount = 9;
  static constexpr std::array<float, kFieldCount> kDefaultWeights = {1.0f, 8.0f, 2.0f, 4.0f, 4.0f,
                                                                     2.0f, 8.0f, 8.0f, 2.0f};

  std::vector<QuorvalSearchWord> words;
  // One weight per field in field order; a missing entry counts as its default weight, 0
  // means "no match in that field".
  std::vector<float> weights = std::vector<float>(kDefaultWeights.begin(), kDefaultWeights.end());

  // The weight of field f (its default when the list is short).
  float WeightOf(int field) const {
    return size_t(field) < weights.size() ? weights[size_t(field)] : kDefaultWeights[size_t(field)];
  }
  bool operator==(const QuorvalQuery&) const = default;
};

// One hit of a search word in a text (SearchOneDoc).
struct QuorvalFoundWord {
  int32_t tokenIndex = -1;       // ordinal of the hit's token in the text; -1 for a
                                 // regular-expression or exact-string hit
  int32_t searchWordIndex = 0;   // index of the search word in the list given
  int32_t position = 0;          // UTF-16 code-unit index of the hit's first character
  int32_t length = 0;            // length in UTF-16 code units
  bool operator==(const QuorvalFoundWord&) const = default;
};

class QuorvalQueryText {
public:
  using SearchWord = QuorvalSearchWord;
  using Query = QuorvalQuery;
  using FoundWord = QuorvalFoundWord;

  // The five delimiter characters of the query-string syntax (private-use code points, which
  // ordinary text never holds). Read them here; never spell their values elsewhere.
  static const char16_t sRegExpSearchStringDelimiter;                  // U+E001
  static const char16_t sAnchoredExactStringSearchStringDelimiter;     // U+E002
  static const char16_t sUnanchoredExactStringSearchStringDelimiter;   // U+E003
  static const char16_t sExactStringOptionsSearchStringStartDelimiter; // U+E004
  static const char16_t sExactStringOptionsSearchStringStopDelimiter;  // U+E005

  // Parses a zero-terminated UTF-16 query string (syntax above) into `words` (appended to).
  // Returns true when the text is well-formed. On a syntax error returns false, appends no
  // word and puts one message (UTF-16, with the code-unit position) into `errors`.
  // `needsStoredTexts` is set true when some term is a regular expression or an unanchored
  // exact string (they are checked against stored texts, not the word index), else false.
  // Throws nothing but std::bad_alloc.
  static bool ParseSearchString(const char16_t* text, std::vector<QuorvalSearchWord>& words,
                                std::vector<std::u16string>& errors, bool& needsStoredTexts);
  // The same without the side outputs.
  static bool ParseSearchString(const char16_t* text, std::vector<QuorvalSearchWord>& words);

  // The hits of `words` in text[0, length): each word, phrase, group, regular expression and
  // exact string found, one QuorvalFoundWord per matched token (regular expressions and exact
  // strings: per match), in ascending position (ties: longer first), through the same
  // tokenizer and folding as the index. Excluded words and match-all words give no hits; a
  // proximity group's words are hits only where the group is satisfied. `found` is appended
  // to. Regular expressions run with match and depth limits; a pattern that does not compile
  // or hits the limits gives no hits. Throws nothing but std::bad_alloc.
  static void SearchOneDoc(const char16_t* text, int32_t length,
                           const std::vector<QuorvalSearchWord>& words,
                           std::vector<QuorvalFoundWord>& found);

  // The text with the differences that `ignoreMask` ignores taken out (bits in
  // CUnicodeMappingTable.h): case folded, diacritics removed, … Idempotent. With
  // exactStringMeaning true (what the filters pass) the mask means just its own bits; with
  // false the word index's fold is added. Throws nothing but std::bad_alloc.
  static std::u16string ApplyIgnoreMaskToString(const std::u16string& text, uint32_t ignoreMask,
                                                bool exactStringMeaning);

  // The PCRE2 compile options written at the start of a regular-expression pattern
  // ("(*UCP)", "(?imsu)") and the offset of the pattern proper after them.
  struct RegExpPrefix {
    uint32_t pcre2Options = 0;  // PCRE2_CASELESS, PCRE2_MULTILINE, PCRE2_DOTALL,
                                // PCRE2_UNGREEDY, PCRE2_UCP as found
    uint32_t optionBits = 0;    // the same as bits 1 i, 2 m, 4 s, 8 u, 16 (*UCP)
    size_t patternStart = 0;    // code-unit offset of the pattern after the prefix
  };
  static RegExpPrefix RegExpOptionsOf(const std::u16string& regExp);
};
