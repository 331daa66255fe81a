/*
 * Turns the words of one query into a Xapian query, plus the word ranges whose distances the index
 * could not check and whether the result is worth ranking. Build walks the words once, gathers
 * them into units of consecutive tokens and makes each a clause over the weighted fields; clauses
 * are then chained by OR, joined by AND and reduced by the exclusions. Wildcards are expanded by
 * walking the vocabulary of the shards. Regular expressions and unanchored exact strings add only
 * a superset filter. The term and walk counters run on from one Build to the next, so their limits
 * cover all queries given to one builder.
 */
#include "QuorvalSearchQuery.h"

#include "QuorvalHitFinder.h"
#include "QuorvalSearchState.h"
#include "QuorvalTermWalk.h"

#include "toolbelt/HierarchicalException.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace quorval_internal;
using Word = QuorvalSearchWord;

// With both wildcards the term may stand anywhere in a word, with only the one before it must end
// the word, and with only the one after it must begin it.
struct TokenSpec {
  std::string term;  // UTF-8 of the folded token
  bool wildcardAfter = false, wildcardBefore = false;
};

struct QuorvalSearchQuery::Unit {
  std::vector<TokenSpec> tokens;  // consecutive tokens (a phrase when more than one)
};

namespace {

QuorvalSearchQuery::Unit UnitOf(const std::vector<QuorvalHitFinder::TokenPattern>& patterns) {
  QuorvalSearchQuery::Unit unit;
  for (const auto& p : patterns) {
    TokenSpec t;
    t.term = quorval_search::TermText(p.folded);
    t.wildcardAfter = p.wildcardAfter;
    t.wildcardBefore = p.wildcardBefore;
    unit.tokens.push_back(std::move(t));
  }
  return unit;
}

// Tells whether a term of the shared vocabulary is a word of this field. A prefix with nothing
// after it does not count as a word.
bool IsFieldTerm(int field, const std::string& term) {
  const std::string& prefix = FieldPrefix(field);
  if (!prefix.empty()) return term.size() > prefix.size() && term.compare(0, prefix.size(), prefix) == 0;
  // Content words carry no prefix and, being case-folded, never begin with a capital.
  return !term.empty() && !(term[0] >= 'A' && term[0] <= 'Z');
}

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The longest run of ASCII letters and digits that every match of the pattern holds (outside
// groups, not made optional by a quantifier), with whether a \b opens it. Empty when the
// pattern has an alternation at its top level, or no such run of 3 or more.
std::u16string MandatoryLiteral(std::u16string_view p, bool& atWordStart) {
  // For \bfoo?bar+ the run "foo" loses its last letter to the "?" and ends as "fo"; "bar" then
  // begins a new run, which the "+" ends. "bar" is the longer one and is returned, with
  // atWordStart false because the \b opened the other run. Of two runs of equal length the first
  // is kept.
  std::u16string best, run;
  bool bestStart = false, runStart = false, afterBoundary = false;
  int depth = 0;
  auto endRun = [&]() {
    if (run.size() > best.size()) {
      best = run;
      bestStart = runStart;
    }
    run.clear();
  };
  for (size_t i = 0; i < p.size();) {
    const char16_t c = p[i];
    if (c == u'\\') {
      const char16_t next = i + 1 < p.size() ? p[i + 1] : 0;
      // Quoted text and a backslash at the very end are not analysed; giving up only costs the
      // narrowing.
      if (next == u'Q' || next == 0) return std::u16string();
      endRun();
      afterBoundary = depth == 0 && next == u'b';
      i += 2;
      if ((next == u'x' || next == u'p' || next == u'P' || next == u'N' || next == u'o') &&
          i < p.size() && p[i] == u'{') {
        while (i < p.size() && p[i] != u'}') ++i;
        ++i;
      }
      continue;
    }
    if (c == u'[') {
      endRun();
      afterBoundary = false;
      ++i;
      // A closing bracket straight after the opening one, or after the ^, is taken as a member of
      // the class, so []a] is skipped as a whole.
      if (i < p.size() && p[i] == u'^') ++i;
      if (i < p.size() && p[i] == u']') ++i;
      while (i < p.size() && p[i] != u']') {
        if (p[i] == u'\\') ++i;
        else if (p[i] == u'[' && i + 1 < p.size() && p[i + 1] == u':') {
          const size_t close = p.find(u":]", i + 2);
          if (close != std::u16string_view::npos) i = close + 1;
        }
        ++i;
      }
      ++i;
      continue;
    }
    // Text in a group is never collected, since the group may be optional or hold alternatives.
    // The depth also tells a "|" inside a group, which does no harm, from one at the top level,
    // which leaves no literal certain.
    if (c == u'(' || c == u')') {
      endRun();
      afterBoundary = false;
      depth += c == u'(' ? 1 : -1;
      ++i;
      continue;
    }
    if (c == u'|' && depth == 0) return std::u16string();
    if (depth > 0) {
      ++i;
      continue;
    }
    if (c == u'?' || c == u'*' || c == u'{') {
      if (!run.empty()) run.pop_back();  // the character before may be missing
      endRun();
      // The bounds are skipped so that the digits of {2,3} are not read as literal text. The
      // character before is dropped even when the lower bound is above zero, which shortens the
      // literal but keeps it true.
      if (c == u'{')
        while (i < p.size() && p[i] != u'}') ++i;
      ++i;
      continue;
    }
    if (IsAsciiAlnum(c)) {
      if (run.empty()) runStart = afterBoundary;
      afterBoundary = false;
      run += c;
      ++i;
      continue;
    }
    endRun();  // "+" keeps its character; anything else ends the run
    afterBoundary = false;
    ++i;
  }
  endRun();
  if (best.size() < 3) return std::u16string();
  atWordStart = bestStart;
  return best;
}

}  // namespace

// Each needed word may be in any weighted field, but all needed words must be in the document. A
// MatchAll result tells Build to add no clause for this word.
Xapian::Query QuorvalSearchQuery::Prefilter(const QuorvalQuery& query, const QuorvalSearchWord& w) {
  // Candidates for a stage condition: documents holding the words that every match must
  // hold (a superset; the stage decides). None (MatchAll) when that cannot be known.
  std::vector<TokenSpec> needed;
  if (!w.regExp.empty()) {
    // A negated expression is met by documents without the literal, so the literal cannot narrow
    // it.
    if (w.regExpNegate) return Xapian::Query::MatchAll;
    const auto prefix = QuorvalQueryText::RegExpOptionsOf(w.regExp);
    bool atWordStart = false;
    const std::u16string literal =
        MandatoryLiteral(std::u16string_view(w.regExp).substr(prefix.patternStart), atWordStart);
    if (literal.empty()) return Xapian::Query::MatchAll;
    TokenSpec t;
    t.term = quorval_search::TermText(mTokenizer.Fold(literal));
    // The match may go on within the word, so \bconn\w+ looks for words beginning with "conn",
    // while conn\w+ looks for words holding it anywhere.
    t.wildcardAfter = true;
    t.wildcardBefore = !atWordStart;
    needed.push_back(std::move(t));
  } else {
    // The index words cannot see what punctuation, blanks or kana folding join or split.
    if ((w.flags & Word::kExcluded) ||
        (w.exactStringIgnoreMask &
         (Tokenizer::kIgnorePunctuation | Tokenizer::kIgnoreBlanks | Tokenizer::kIgnoreKana)))
      return Xapian::Query::MatchAll;
    Word plain;
    plain.text = w.exactString;
    const std::vector<Tokenizer::Token> tokens = mTokenizer.Tokenize(w.exactString);
    for (size_t k = 0; k < tokens.size(); ++k) {
      TokenSpec t;
      t.term = quorval_search::TermText(tokens[k].word);
      // The string may begin or end inside a word of the text.
      t.wildcardBefore = k == 0 && tokens[k].start == 0;
      // An end of the string that is punctuation or a blank closes its word: in "art of." the word
      // "of" is looked up whole, while "art" may be the end of a longer word.
      t.wildcardAfter = k + 1 == tokens.size() && tokens[k].start + tokens[k].length == w.exactString.size();
      // An end piece under three bytes would fit too many words to be worth expanding. Of "a
      // report on" only "report" is needed; leaving pieces out just widens the superset.
      if (t.term.size() < 3 && (t.wildcardBefore || t.wildcardAfter)) continue;
      needed.push_back(std::move(t));
    }
    // Walking the vocabulary for a word's inside costs more than it saves when others exist.
    if (needed.size() > 1)
      needed.erase(std::remove_if(needed.begin(), needed.end(),
                                  [](const TokenSpec& t) { return t.wildcardBefore; }),
                   needed.end());
    if (needed.empty()) return Xapian::Query::MatchAll;
  }
  std::vector<Xapian::Query> parts;
  for (const TokenSpec& t : needed) {
    std::vector<Xapian::Query> perField;
    for (int f = 0; f < Quorval::kFieldCount; ++f) {
      // Written as a negation so that a NaN weight leaves the field out, as zero does.
      if (!(query.WeightOf(f) > 0)) continue;
      if (t.wildcardBefore) {
        try {
          perField.push_back(Expand(f, t, false));
        } catch (const HierarchicalException&) {
          return Xapian::Query::MatchAll;  // too many words: no narrowing
        }
      } else if (t.wildcardAfter) {
        try {
          perField.push_back(Expand(f, t, false));
        } catch (const HierarchicalException&) {
          return Xapian::Query::MatchAll;
        }
      } else {
        CountTerms(1);
        perField.emplace_back(FieldPrefix(f) + t.term);
      }
    }
    if (perField.empty()) return Xapian::Query::MatchAll;
    parts.emplace_back(Xapian::Query::OP_OR, perField.begin(), perField.end());
  }
  // The zero scale keeps the filter out of the ranking: it decides which documents are looked at,
  // not how they score.
  return Xapian::Query(Xapian::Query::OP_SCALE_WEIGHT,
                       Xapian::Query(Xapian::Query::OP_AND, parts.begin(), parts.end()), 0.0);
}

// Returns the field's words that fit the token, or MatchNothing when there are none, which empties
// any AND or phrase it is part of. leavesOnly asks for the form that phrases and OP_NEAR accept.
Xapian::Query QuorvalSearchQuery::Expand(int field, const TokenSpec& token, bool leavesOnly) {
  // Xapian expands only trailing wildcards, and not inside phrases (whose parts must be
  // terms or OP_OR of terms): walk the field's vocabulary for the other cases.
  const std::string& prefix = FieldPrefix(field);
  const std::string from = token.wildcardBefore ? prefix : prefix + token.term;
  std::vector<Xapian::Query> terms;
  for (QuorvalTermWalk walk(mShards, from); !walk.AtEnd(); walk.Next()) {
    // Each term looked at counts, fitting or not, because the walk itself is the cost; a leading
    // wildcard has to start at the field's first word.
    if (++mWalked > kMaxVocabularyWalk)
      Fail(Quorval::kErrSearch, 3706,
           "the wildcards of this search look at more than " +
               std::to_string(kMaxVocabularyWalk) + " words of the index");
    const std::string& term = walk.Term();
    if (!IsFieldTerm(field, term)) {
      // With a leading wildcard the walk of the content words starts before all terms, and
      // capitals sort between digits and small letters. Prefixed terms are then passed over, since
      // content words still follow them.
      if (prefix.empty() && !token.wildcardBefore) break;  // past the content words
      continue;
    }
    const std::string_view word = std::string_view(term).substr(prefix.size());
    bool match;
    // For the term "port", both wildcards accept "reports", the leading one alone accepts
    // "report", and the trailing one alone accepts "portal". The size test must come before the
    // subtraction, which would wrap around for a word shorter than the term.
    if (token.wildcardBefore && token.wildcardAfter)
      match = word.find(token.term) != std::string_view::npos;
    else if (token.wildcardBefore)
      match = word.size() >= token.term.size() &&
              word.compare(word.size() - token.term.size(), token.term.size(), token.term) == 0;
    else
      match = word.compare(0, token.term.size(), token.term) == 0;
    if (!match) continue;
    CountTerms(1);
    // This bound is for one token in one field, while CountTerms adds up the whole search. Testing
    // before the word is added lets exactly kMaxWildcardExpansion words through.
    if (terms.size() >= kMaxWildcardExpansion)
      Fail(Quorval::kErrSearch, 3701,
           "wildcard on \"" + token.term + "\" expands to more than " +
               std::to_string(kMaxWildcardExpansion) + " words");
    terms.emplace_back(term);
  }
  if (terms.empty()) return Xapian::Query::MatchNothing;
  // OP_SYNONYM weighs all expanded words as if they were one term, so a rare spelling does not
  // outrank the others. Inside a phrase or OP_NEAR only the plain OP_OR is possible.
  return Xapian::Query(leavesOnly ? Xapian::Query::OP_OR : Xapian::Query::OP_SYNONYM, terms.begin(),
                       terms.end());
}

// Counts a word once for every field it is looked up in: one plain word over three weighted fields
// adds 3. Reaching the limit exactly is still allowed.
void QuorvalSearchQuery::CountTerms(size_t n) {
  mTerms += n;
  if (mTerms > kMaxSearchTerms)
    Fail(Quorval::kErrSearch, 3704,
         "the search holds more than " + std::to_string(kMaxSearchTerms) +
             " terms (words in their fields and the words its wildcards expand to)");
}

Xapian::Query QuorvalSearchQuery::TokenQuery(int field, const TokenSpec& token, bool leavesOnly) {
  // Every wildcard is expanded here (not by Xapian), so that each expanded word counts.
  if (token.wildcardBefore || token.wildcardAfter) return Expand(field, token, leavesOnly);
  CountTerms(1);
  return Xapian::Query(FieldPrefix(field) + token.term);
}

// The phrase window equals the number of tokens, so three tokens must stand next to each other in
// their order. inNear matters for a single token only, since the parts of a phrase are expanded to
// plain terms in any case.
Xapian::Query QuorvalSearchQuery::UnitInField(int field, const Unit& unit, bool inNear) {
  if (unit.tokens.size() == 1) return TokenQuery(field, unit.tokens[0], inNear);
  std::vector<Xapian::Query> parts;
  for (const TokenSpec& t : unit.tokens) parts.push_back(TokenQuery(field, t, true));
  return Xapian::Query(Xapian::Query::OP_PHRASE, parts.begin(), parts.end(),
                       Xapian::termcount(parts.size()));
}

// A document matches when any one weighted field holds the whole unit; a phrase cannot begin in
// one field and end in another. Exclusions pass scaled as false because their weight is never
// used.
Xapian::Query QuorvalSearchQuery::AcrossFields(const QuorvalQuery& query, const Unit& unit,
                                               bool scaled) {
  std::vector<Xapian::Query> perField;
  for (int f = 0; f < Quorval::kFieldCount; ++f) {
    const float weight = query.WeightOf(f);
    if (!(weight > 0)) continue;
    Xapian::Query q = UnitInField(f, unit, false);
    if (scaled && weight != 1.0f) q = Xapian::Query(Xapian::Query::OP_SCALE_WEIGHT, q, weight);
    perField.push_back(std::move(q));
  }
  if (perField.empty()) return Xapian::Query::MatchNothing;
  return Xapian::Query(Xapian::Query::OP_OR, perField.begin(), perField.end());
}

// All units must be near each other within the same field, in any order. Each unit must be a
// single token, since OP_NEAR cannot hold the phrase that a longer one would become; callers check
// this first.
Xapian::Query QuorvalSearchQuery::NearAcrossFields(const QuorvalQuery& query,
                                                   const std::vector<Unit>& units,
                                                   Xapian::termcount window) {
  std::vector<Xapian::Query> perField;
  for (int f = 0; f < Quorval::kFieldCount; ++f) {
    const float weight = query.WeightOf(f);
    if (!(weight > 0)) continue;
    std::vector<Xapian::Query> parts;
    for (const Unit& u : units) parts.push_back(UnitInField(f, u, true));
    Xapian::Query q(Xapian::Query::OP_NEAR, parts.begin(), parts.end(), window);
    if (weight != 1.0f) q = Xapian::Query(Xapian::Query::OP_SCALE_WEIGHT, q, weight);
    perField.push_back(std::move(q));
  }
  if (perField.empty()) return Xapian::Query::MatchNothing;
  return Xapian::Query(Xapian::Query::OP_OR, perField.begin(), perField.end());
}

// Words a, b linked by OR to a, c, and an excluded d become ((a OR b) AND c) AND_NOT d. Clauses
// must be pushed in the order of their words, because the OR link always means the clause just
// before.
QuorvalSearchQuery::Built QuorvalSearchQuery::Build(const QuorvalQuery& query) {
  struct Clause {
    Xapian::Query q;
    bool orWithPrevious = false;
    bool scored = true;
  };
  std::vector<Clause> required;
  std::vector<Xapian::Query> excluded;
  // Index pairs into the query's words, first and last both included, for proximities that need
  // the stored texts.
  std::vector<std::pair<size_t, size_t>> verify;
  bool hasStageWords = false;
  const std::vector<Word>& words = query.words;
  auto patternsOf = [&](size_t k) { return QuorvalHitFinder::PatternsOfWord(mTokenizer, words[k], int32_t(k)); };
  // The first word of a clause decides whether the whole clause is an alternative to the one
  // before it.
  auto require = [&](Xapian::Query q, const Word& first, bool scored = true) {
    required.push_back(Clause{std::move(q), (first.flags & Word::kOrWithPrevious) != 0, scored});
  };

  // A proximity set of phrases: consecutive units whose words carry the same phraseDistance.
  std::vector<Unit> setUnits;
  // The open set is described by its distance, its first word (null when no set is open) and the
  // index at which the next unit must begin to still belong to it.
  int32_t setDistance = -1;
  size_t setNext = 0;
  const Word* setFirst = nullptr;
  auto closeSet = [&]() {
    if (setUnits.empty()) return;
    bool allSingle = true;
    for (const Unit& u : setUnits) allSingle = allSingle && u.tokens.size() == 1;
    // A lone unit has nothing to be near to, so its distance is dropped and it is searched as an
    // ordinary word or phrase.
    if (setUnits.size() == 1) {
      require(AcrossFields(query, setUnits[0], true), *setFirst);
    } else if (allSingle) {
      // The window counts positions including both ends: a distance of 5 gives a window of 6, so
      // the first and last word are at most five positions apart.
      require(NearAcrossFields(query, setUnits, Xapian::termcount(setDistance) + 1), *setFirst);
    } else {
      // Xapian cannot nest phrases in OP_NEAR: every phrase must occur here, and their
      // distance is checked against the stored texts.
      std::vector<Xapian::Query> parts;
      for (const Unit& u : setUnits) parts.push_back(AcrossFields(query, u, true));
      require(Xapian::Query(Xapian::Query::OP_AND, parts.begin(), parts.end()), *setFirst);
      verify.emplace_back(size_t(setFirst - words.data()), setNext - 1);
    }
    setUnits.clear();
    setFirst = nullptr;
  };
  auto addUnit = [&](Unit unit, size_t firstWord, size_t lastWord) {
    const Word& w = words[firstWord];
    if (unit.tokens.empty()) return;
    if (w.phraseDistance >= 0) {
      // A different distance, or a gap in the word indexes, begins a new set. If units at words 0
      // and 1 share a distance and the next comes at word 3, setNext is still 2 and the first two
      // form a set by themselves.
      if (setFirst && (setDistance != w.phraseDistance || setNext != firstWord)) closeSet();
      if (!setFirst) {
        setFirst = &w;
        setDistance = w.phraseDistance;
      }
      setNext = lastWord + 1;
      setUnits.push_back(std::move(unit));
      return;
    }
    // The open set is turned into its clause first, so that an OR link on this word joins it to
    // the words it follows.
    closeSet();
    require(AcrossFields(query, unit, true), w);
  };

  for (size_t i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    if (w.flags & Word::kMatchAll) {
      closeSet();
      require(Xapian::Query::MatchAll, w, false);
      continue;
    }
    if (!w.regExp.empty() || w.HasUnanchoredExactString()) {
      // Remembered even when no narrowing is possible: a query of nothing but such words must then
      // match all documents instead of none, so that the stage has something to check.
      hasStageWords = true;
      Xapian::Query narrowing = Prefilter(query, w);
      if (narrowing.get_type() != Xapian::Query::LEAF_MATCH_ALL) {
        // Without its OR link the filter opens a chain of its own. As an alternative to the clause
        // before, it would add documents instead of narrowing them.
        Word unlinked = w;
        unlinked.flags &= ~Word::kOrWithPrevious;
        require(std::move(narrowing), unlinked, false);
      }
      continue;
    }
    if (!w.exactString.empty()) {
      closeSet();
      Word plain;
      plain.text = w.exactString;
      Unit unit = UnitOf(QuorvalHitFinder::PatternsOfWord(mTokenizer, plain, 0));
      // When blanks are ignored, "note book" is also meant to find "notebook", which the index
      // holds as a different word. A phrase search would lose it, so all documents stay
      // candidates.
      const bool indexBlind = (w.exactStringIgnoreMask & (Tokenizer::kIgnorePunctuation |
                                                          Tokenizer::kIgnoreBlanks)) != 0;
      // Excluding the phrase here would also drop documents that hold its words but not the exact
      // string.
      if (w.flags & Word::kExcluded) {
        hasStageWords = true;  // checked against the stored texts
        continue;
      }
      if (indexBlind || unit.tokens.empty())
        require(Xapian::Query::MatchAll, w, false);
      else
        require(AcrossFields(query, unit, true), w);
      continue;
    }
    if (w.flags & (Word::kGroupStart | Word::kExcludedPhraseStart)) {  // 0x40 opens a phrase alone too
      // The range runs to the word that carries the group end, or to the last word of the query
      // when none does.
      size_t last = i;
      while (last + 1 < words.size() && !(words[last].flags & Word::kGroupEnd)) ++last;
      // Excluded words inside a group become exclusions of their own: they rule out a document
      // wherever they occur in it, not just near the group.
      for (size_t k = i; k <= last; ++k)
        if ((words[k].flags & Word::kExcluded) && !(words[k].flags & Word::kExcludedPhraseStart)) {
          Unit u = UnitOf(patternsOf(k));
          if (!u.tokens.empty()) excluded.push_back(AcrossFields(query, u, false));
        }
      // The opening word is itself marked as excluded but belongs to the phrase, so it is taken in
      // by its index; other excluded words in the range were handled above.
      if (w.flags & Word::kExcludedPhraseStart) {
        Unit phrase;
        for (size_t k = i; k <= last; ++k)
          if (k == i || !(words[k].flags & Word::kExcluded))
            for (TokenSpec& t : UnitOf(patternsOf(k)).tokens) phrase.tokens.push_back(std::move(t));
        if (!phrase.tokens.empty()) excluded.push_back(AcrossFields(query, phrase, false));
        // An excluded phrase lying inside a proximity set does not break it: the expected index
        // moves past the phrase, and the next unit still joins.
        if (w.phraseDistance >= 0 && setFirst && setNext == i) setNext = last + 1;
      } else if (w.groupDistance >= 0) {
        closeSet();
        std::vector<Unit> units;
        for (size_t k = i; k <= last; ++k) {
          // Excluded words are no part of the distance; they already stand among the exclusions.
          if (words[k].flags & Word::kExcluded) continue;
          Unit u = UnitOf(patternsOf(k));
          if (!u.tokens.empty()) units.push_back(std::move(u));
        }
        bool allSingle = true;
        for (const Unit& u : units) allSingle = allSingle && u.tokens.size() == 1;
        if (units.size() == 1) {
          require(AcrossFields(query, units[0], true), w);
        } else if (!units.empty() && allSingle) {
          require(NearAcrossFields(query, units, Xapian::termcount(w.groupDistance) + 1), w);
        } else if (!units.empty()) {
          // A word of several tokens is a phrase, which OP_NEAR cannot hold: as above.
          std::vector<Xapian::Query> parts;
          for (const Unit& u : units) parts.push_back(AcrossFields(query, u, true));
          require(Xapian::Query(Xapian::Query::OP_AND, parts.begin(), parts.end()), w);
          verify.emplace_back(i, last);
        }
      } else {
        Unit phrase;
        for (size_t k = i; k <= last; ++k) {
          if (words[k].flags & Word::kExcluded) continue;
          for (TokenSpec& t : UnitOf(patternsOf(k)).tokens) phrase.tokens.push_back(std::move(t));
        }
        // The whole phrase counts as one unit under its first word's flags and distance, and the
        // last index lets a following phrase continue the same set.
        addUnit(std::move(phrase), i, last);
      }
      i = last;
      continue;
    }
    if (w.flags & Word::kExcluded) {
      Unit u = UnitOf(patternsOf(i));
      if (!u.tokens.empty()) excluded.push_back(AcrossFields(query, u, false));
      continue;
    }
    addUnit(UnitOf(patternsOf(i)), i, i);
  }
  // A set that reaches the end of the query has had no later word to close it.
  closeSet();

  Built built;
  std::vector<Xapian::Query> chains;
  std::vector<Xapian::Query> chain;
  bool scored = false;
  // Ends a run of OR-linked clauses and keeps it as one operand of the final AND. It does nothing
  // on an empty chain, so an OR link on the very first clause is harmless.
  auto flush = [&]() {
    if (chain.empty()) return;
    chains.push_back(chain.size() == 1 ? chain[0]
                                       : Xapian::Query(Xapian::Query::OP_OR, chain.begin(), chain.end()));
    chain.clear();
  };
  for (Clause& c : required) {
    if (!c.orWithPrevious) flush();
    chain.push_back(std::move(c.q));
    // One scored clause is enough to make ranking worthwhile; filters and match-all clauses alone
    // are not.
    scored = scored || c.scored;
  }
  flush();
  Xapian::Query base;
  if (!chains.empty())
    base = chains.size() == 1 ? chains[0] : Xapian::Query(Xapian::Query::OP_AND, chains.begin(), chains.end());
  else if (!excluded.empty() || hasStageWords)
    base = Xapian::Query::MatchAll;  // the exclusions or the stages decide
  else
    return built;  // an empty query finds nothing
  // The exclusions apply to the whole query, every OR alternative included, and add nothing to the
  // score.
  if (!excluded.empty())
    base = Xapian::Query(Xapian::Query::OP_AND_NOT, base,
                         Xapian::Query(Xapian::Query::OP_OR, excluded.begin(), excluded.end()));
  built.query = base;
  built.scored = scored;
  built.verify = std::move(verify);
  return built;
}
