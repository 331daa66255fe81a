// QuorvalHitFinder: finds the hits of a list of search words in texts (what SearchOneDoc
// returns, and what excerpts are cut around).
//
// The words are prepared once (folded and cut by the index tokenizer, regular expressions
// compiled); Find then runs over any number of texts. A word matches a token when their
// folded forms are equal, or (wildcards) when the token begins with, ends with or contains
// it. A word that the tokenizer cuts into several tokens is a phrase of them. A phrase
// matches consecutive tokens. In a proximity group, or a proximity set of phrases, each
// member's match counts only when every other member has a match at most N tokens away
// (the gap between the two matches; adjacent tokens are 1 apart). Excluded words and phrases,
// negated regular expressions and excluded exact strings give no hits; a match-all word none.
//
// Owned by one thread (it holds a tokenizer and compiled patterns).
#pragma once

#include "QuorvalRegExp.h"
#include "lexon/QuorvalQuery.h"
#include "lexon/Tokenizer.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QuorvalHitFinder {
public:
  explicit QuorvalHitFinder(const std::vector<QuorvalSearchWord>& words);
  ~QuorvalHitFinder();

  // Appends the hits in text to found (ascending position, ties longer first, no two hits
  // with the same position and length). When tokens is given it receives the text's tokens.
  // At most maxHits hits (0 = no limit).
  void Find(std::u16string_view text, std::vector<QuorvalFoundWord>& found,
            std::vector<Tokenizer::Token>* tokens = nullptr, size_t maxHits = 0);

  // True when no word can give a hit (nothing to look for).
  bool Empty() const { return mUnits.empty() && mPatterns.empty(); }

  // One token of a word: its folded text and its wildcards.
  struct TokenPattern {
    std::u16string folded;
    bool wildcardAfter = false;   // the token may go on after it
    bool wildcardBefore = false;  // the token may begin before it
    int32_t searchWord = 0;
    bool Matches(const std::u16string& token) const;
  };
  // A run of token patterns that must match consecutive tokens.
  struct Unit {
    std::vector<TokenPattern> sequence;
    int32_t group = -1;  // proximity group, -1 none
  };

  // The token patterns of one search word's text (empty when the text has no word in it).
  static std::vector<TokenPattern> PatternsOfWord(const Tokenizer& tokenizer,
                                                  const QuorvalSearchWord& word, int32_t index);

private:
  struct Pattern;  // a regular expression or an exact string
  struct Match {
    uint32_t first, last;  // token indexes, inclusive
  };

  void MatchUnit(const Unit& unit, const std::vector<Tokenizer::Token>& tokens,
                 std::vector<Match>& out) const;

  Tokenizer mTokenizer;
  std::vector<Unit> mUnits;
  std::vector<int32_t> mGroupDistances;
  std::vector<std::unique_ptr<Pattern>> mPatterns;
};
