/*
 * Finds the places in a text that a list of search words matches. The constructor sorts the words
 * into units, which are token sequences matched against the tokenized text, and patterns, which
 * are regular expressions or exact strings matched against the characters. Units with the same
 * group index must lie near each other, within the distance stored for that group. Find gathers
 * the hits of both kinds, then sorts them, drops repeated ranges and appends the rest to the
 * caller's list.
 */
#include "QuorvalHitFinder.h"

#include "lexon/CLexon.h"

#include <algorithm>
#include <map>

namespace {

using Word = QuorvalSearchWord;

// Hits of one regular expression or exact string per text, at most this many: a pattern such
// as "." must not turn a long text into millions of hits.
constexpr size_t kMaxPatternHits = 100000;

}  // namespace

// Find tests regExp first; mappedString, ignoreMask and anchored count only when it is null.
struct QuorvalHitFinder::Pattern {
  int32_t searchWord = 0;
  std::unique_ptr<QuorvalRegExp> regExp;  // or:
  std::u16string mappedString;
  uint32_t ignoreMask = 0;
  bool anchored = false;
};

// Both wildcards accept folded anywhere in the token, wildcardAfter alone needs it as a prefix and
// wildcardBefore alone as a suffix. The size test must come before the suffix compare, whose
// subtraction would wrap for a shorter token.
bool QuorvalHitFinder::TokenPattern::Matches(const std::u16string& token) const {
  if (!wildcardAfter && !wildcardBefore) return token == folded;
  if (token.size() < folded.size()) return false;
  if (wildcardAfter && wildcardBefore) return token.find(folded) != std::u16string::npos;
  if (wildcardAfter) return token.compare(0, folded.size(), folded) == 0;
  return token.compare(token.size() - folded.size(), folded.size(), folded) == 0;
}

// One search word can give several tokens: "file.txt" becomes "file" and "txt". Wildcards apply to
// the outer edges only, so "file" gets the leading one and "txt" the trailing one. A word of
// punctuation alone gives an empty list.
std::vector<QuorvalHitFinder::TokenPattern> QuorvalHitFinder::PatternsOfWord(
    const Tokenizer& tokenizer, const QuorvalSearchWord& word, int32_t index) {
  std::vector<TokenPattern> patterns;
  for (Tokenizer::Token& token : tokenizer.Tokenize(word.text)) {
    TokenPattern p;
    p.folded = std::move(token.word);
    p.searchWord = index;
    patterns.push_back(std::move(p));
  }
  if (!patterns.empty()) {
    patterns.front().wildcardBefore = (word.flags & Word::kWildcardBefore) != 0;
    patterns.back().wildcardAfter = (word.flags & Word::kWildcardAfter) != 0;
  }
  return patterns;
}

QuorvalHitFinder::QuorvalHitFinder(const std::vector<QuorvalSearchWord>& words)
    : mTokenizer(Tokenizer::kIndexMask) {
  // A proximity set of phrases: consecutive units whose words carry the same phraseDistance.
  int32_t setGroup = -1, setDistance = -1;
  size_t setNextWord = 0;
  // Joins the unit to the open proximity set if it has the same distance and starts at the word
  // right after the set's last one; otherwise it opens a new group. With distance 5 on a phrase of
  // words 0 to 1 and on word 2, setNextWord is 2 after the phrase, so both share a group.
  auto addUnit = [&](Unit unit, size_t firstWord, size_t lastWord, int32_t phraseDistance) {
    if (phraseDistance >= 0) {
      if (setGroup < 0 || setDistance != phraseDistance || setNextWord != firstWord) {
        setGroup = int32_t(mGroupDistances.size());
        setDistance = phraseDistance;
        mGroupDistances.push_back(phraseDistance);
      }
      // This moves on even when the unit has no tokens, so a word of punctuation alone does not
      // break the set.
      setNextWord = lastWord + 1;
      unit.group = setGroup;
    }
    if (!unit.sequence.empty()) mUnits.push_back(std::move(unit));
  };

  for (size_t i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    if (w.flags & Word::kMatchAll) continue;
    if (!w.regExp.empty()) {
      if (w.regExpNegate || (w.flags & Word::kExcluded)) continue;
      auto p = std::make_unique<Pattern>();
      p->searchWord = int32_t(i);
      p->regExp = std::make_unique<QuorvalRegExp>(w.regExp);
      // An expression that does not compile is dropped and gives no hits.
      if (p->regExp->Valid()) mPatterns.push_back(std::move(p));
      continue;
    }
    if (!w.exactString.empty()) {
      if (w.flags & Word::kExcluded) continue;
      auto p = std::make_unique<Pattern>();
      p->searchWord = int32_t(i);
      p->ignoreMask = w.exactStringIgnoreMask;
      p->anchored = w.exactStringAnchored;
      // Passing true uses the word's mask without adding the index bits. Find must map the text
      // with the same arguments, or the two sides would not compare.
      p->mappedString = CLexon::MappingTableForExactStringIgnoreMask(p->ignoreMask, true)
                            .MapText(w.exactString);
      if (!p->mappedString.empty()) mPatterns.push_back(std::move(p));
      continue;
    }
    if (w.flags & (Word::kGroupStart | Word::kExcludedPhraseStart)) {  // 0x40 opens a phrase alone too
      // The scan starts at the opening word itself, so a word that both opens and ends a group is
      // a group of one. Without an end flag the group runs to the last word.
      size_t last = i;
      while (last + 1 < words.size() && !(words[last].flags & Word::kGroupEnd)) ++last;
      const bool excludedPhrase = (w.flags & Word::kExcludedPhraseStart) != 0;
      if (excludedPhrase) {
        // An excluded phrase gives no unit, but stepping over it keeps the set around it open.
        if (w.phraseDistance >= 0 && setGroup >= 0 && setNextWord == i) setNextWord = last + 1;
      } else if (w.groupDistance >= 0) {
        // Each word of a distance group is a unit of its own, so the words may match in any order.
        const int32_t group = int32_t(mGroupDistances.size());
        mGroupDistances.push_back(w.groupDistance);
        for (size_t k = i; k <= last; ++k) {
          if (words[k].flags & Word::kExcluded) continue;
          Unit unit;
          unit.sequence = PatternsOfWord(mTokenizer, words[k], int32_t(k));
          unit.group = group;
          if (!unit.sequence.empty()) mUnits.push_back(std::move(unit));
        }
      } else {
        // In a plain phrase the tokens of its words form one sequence and must follow each other
        // in the text.
        Unit unit;
        for (size_t k = i; k <= last; ++k) {
          if (words[k].flags & Word::kExcluded) continue;
          for (TokenPattern& p : PatternsOfWord(mTokenizer, words[k], int32_t(k)))
            unit.sequence.push_back(std::move(p));
        }
        addUnit(std::move(unit), i, last, w.phraseDistance);
      }
      i = last;
      continue;
    }
    if (w.flags & Word::kExcluded) continue;
    Unit unit;
    unit.sequence = PatternsOfWord(mTokenizer, w, int32_t(i));
    addUnit(std::move(unit), i, i, w.phraseDistance);
  }
}

// Defined here because destroying the owned patterns needs the complete Pattern type.
QuorvalHitFinder::~QuorvalHitFinder() = default;

// Records each start where the whole sequence fits, overlaps included: "a a" in "a a a" gives
// tokens 0 to 1 and 1 to 2. The matches come out ordered by first token, which the binary search
// in Find relies on.
void QuorvalHitFinder::MatchUnit(const Unit& unit, const std::vector<Tokenizer::Token>& tokens,
                                 std::vector<Match>& out) const {
  const size_t n = unit.sequence.size();
  if (n == 0 || n > tokens.size()) return;
  for (size_t s = 0; s + n <= tokens.size(); ++s) {
    size_t k = 0;
    while (k < n && unit.sequence[k].Matches(tokens[s + k].word)) ++k;
    if (k == n) out.push_back(Match{uint32_t(s), uint32_t(s + n - 1)});
  }
}

// Replaces the contents of tokensOut, if given, but appends to found. A maxHits of 0 means no
// limit.
void QuorvalHitFinder::Find(std::u16string_view text, std::vector<QuorvalFoundWord>& found,
                            std::vector<Tokenizer::Token>* tokensOut, size_t maxHits) {
  std::vector<QuorvalFoundWord> hits;
  std::vector<Tokenizer::Token> localTokens;
  std::vector<Tokenizer::Token>& tokens = tokensOut ? *tokensOut : localTokens;
  tokens.clear();
  mTokenizer.Tokenize(text, tokens);

  // All units are matched before any hit is made, since the distance test looks at the matches of
  // the other units in the group.
  std::vector<std::vector<Match>> matches(mUnits.size());
  for (size_t u = 0; u < mUnits.size(); ++u) MatchUnit(mUnits[u], tokens, matches[u]);
  for (size_t u = 0; u < mUnits.size(); ++u) {
    const Unit& unit = mUnits[u];
    for (const Match& m : matches[u]) {
      if (unit.group >= 0) {
        const int64_t distance = mGroupDistances[size_t(unit.group)];
        bool near = true;
        for (size_t v = 0; v < mUnits.size() && near; ++v) {
          if (v == u || mUnits[v].group != unit.group) continue;
          // A match of v at most `distance` tokens away: its first token lies in [lo, hi].
          const int64_t length = int64_t(mUnits[v].sequence.size());
          // With distance 2, m at token 10 and v two tokens long, lo is 7 and hi is 12: v on
          // tokens 7 to 8 ends two before m. The values are signed because lo can fall below 0. A
          // unit of the group without matches leaves the whole group without hits.
          const int64_t lo = int64_t(m.first) - distance - length + 1;
          const int64_t hi = int64_t(m.last) + distance;
          const auto it = std::lower_bound(
              matches[v].begin(), matches[v].end(), lo,
              [](const Match& a, int64_t value) { return int64_t(a.first) < value; });
          near = it != matches[v].end() && int64_t(it->first) <= hi;
        }
        if (!near) continue;
      }
      // A phrase gives one hit per token, each with the index of the search word that token came
      // from.
      for (uint32_t t = m.first; t <= m.last; ++t)
        hits.push_back(QuorvalFoundWord{int32_t(t), unit.sequence[t - m.first].searchWord,
                                        int32_t(tokens[t].start), int32_t(tokens[t].length)});
    }
  }

  if (!mPatterns.empty()) {
    // A position strictly inside a token cannot start or end an anchored match.
    std::vector<bool> insideToken;
    // Exact strings with the same mask share one mapped copy of the text.
    std::map<uint32_t, CUnicodeMappingTable::MappedText> mappedByMask;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (const auto& p : mPatterns) {
      if (p->regExp) {
        size_t from = 0, count = 0, start = 0, end = 0;
        while (count < kMaxPatternHits &&
               p->regExp->Search(text, from, start, end) == QuorvalRegExp::kMatch) {
          if (end > start) {
            hits.push_back(QuorvalFoundWord{-1, p->searchWord, int32_t(start), int32_t(end - start)});
            ++count;
            from = end;
          } else {
            // An empty match gives no hit, but the search must still move on or it would find it
            // again forever. The next line steps over a low surrogate so that the search does not
            // resume inside a pair.
            from = end + 1;
            if (from < text.size() && (text[from] & 0xFC00) == 0xDC00) ++from;
          }
          if (from > text.size()) break;
        }
        continue;
      }
      auto it = mappedByMask.find(p->ignoreMask);
      if (it == mappedByMask.end()) {
        it = mappedByMask.emplace(p->ignoreMask, CUnicodeMappingTable::MappedText()).first;
        CLexon::MappingTableForExactStringIgnoreMask(p->ignoreMask, true)
            .MapTextWithOffsets(text, it->second);
      }
      ranges.clear();
      CUnicodeMappingTable::FindAllInMapped(it->second, p->mappedString, ranges, kMaxPatternHits);
      // Built once, for the first anchored pattern. The extra element lets a match that ends at
      // the end of the text be looked up too.
      if (p->anchored && insideToken.empty()) {
        insideToken.assign(text.size() + 1, false);
        for (const Tokenizer::Token& t : tokens)
          for (uint32_t k = t.start + 1; k < t.start + t.length; ++k) insideToken[k] = true;
      }
      for (const auto& [position, length] : ranges) {
        // For a token at 4 with length 4, positions 5 to 7 are inside: a match from 4 to 8 stays,
        // one from 5 to 8 is dropped.
        if (p->anchored && (insideToken[position] || insideToken[position + length])) continue;
        hits.push_back(QuorvalFoundWord{-1, p->searchWord, int32_t(position), int32_t(length)});
      }
    }
  }

  // Equal ranges must end up side by side for the loop below, with the lowest search word index
  // first, as that one is kept.
  std::sort(hits.begin(), hits.end(), [](const QuorvalFoundWord& a, const QuorvalFoundWord& b) {
    if (a.position != b.position) return a.position < b.position;
    if (a.length != b.length) return a.length > b.length;
    return a.searchWordIndex < b.searchWordIndex;
  });
  size_t kept = 0;
  for (const QuorvalFoundWord& hit : hits) {
    // Testing kept avoids comparing with a hit that was in found before this call.
    if (!found.empty() && kept > 0 && found.back().position == hit.position &&
        found.back().length == hit.length)
      continue;
    // The limit applies after sorting, so the hits earliest in the text are kept, and repeated
    // ranges do not count towards it.
    if (maxHits && kept >= maxHits) break;
    found.push_back(hit);
    ++kept;
  }
}
