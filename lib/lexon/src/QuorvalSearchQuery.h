// QuorvalSearchQuery: turns one engine query (search words and field weights) into a Xapian
// query over the nine prefixed fields.
//
// Each word becomes, per field of weight > 0, the field's term (or its wildcard expansion,
// or a phrase of its tokens), scaled by the field's weight (OP_SCALE_WEIGHT) and or-ed over
// the fields, so that a phrase never spans two fields. Phrases are OP_PHRASE, proximity
// groups OP_NEAR (words at most N apart: a window of N + 1), exclusions OP_AND_NOT, the
// match-all word MatchAll, "OR" between terms OP_OR. Regular expressions and unanchored
// exact strings are checked by the stages; their index part only narrows the candidates to
// the documents holding the words every match must hold; an anchored exact string is
// the phrase of its words (or every document when its mask ignores punctuation or blanks,
// which the index words cannot see), checked later against the stored texts.
//
// Wildcards expand over the vocabulary, at most kMaxWildcardExpansion words per wildcard;
// more is reported (kErrSearch), never silently cut. One builder serves one whole search and
// bounds it as a whole: at most kMaxSearchTerms terms (words in every field they are looked
// for in, and every word a wildcard expands to) and kMaxVocabularyWalk vocabulary entries
// looked at for leading wildcards, so that neither a long query nor many wildcards can make
// a search that takes the memory or the time of the machine (kErrSearch too).
//
// Used on the engine's thread; one object per search.
#pragma once

#include "QuorvalInternal.h"
#include "lexon/QuorvalQuery.h"

#include <xapian.h>

class QuorvalSearchQuery {
public:
  static constexpr Xapian::termcount kMaxWildcardExpansion = 5000;
  static constexpr size_t kMaxSearchWords = 256;  // checked by the caller over all queries
  static constexpr size_t kMaxSearchTerms = 10000;
  static constexpr size_t kMaxVocabularyWalk = 4000000;

  // `shards`: what the index's handle combines, in shard order.
  QuorvalSearchQuery(const std::vector<Xapian::WritableDatabase>& shards, const Tokenizer& tokenizer)
      : mShards(shards), mTokenizer(tokenizer) {}

  struct Built {
    Xapian::Query query;       // MatchNothing when the query can find nothing
    bool scored = false;       // some part gives a relevance (not only MatchAll)
    // Word ranges [first, last] whose proximity the index could not check (phrases in a
    // proximity set or group): the stored texts decide.
    std::vector<std::pair<size_t, size_t>> verify;
  };
  // Throws kErrSearch (wildcard expansion over its bound).
  Built Build(const QuorvalQuery& query);

  struct Unit;

private:
  // leavesOnly: the query goes into a phrase or OP_NEAR (terms or OP_OR of terms only).
  Xapian::Query TokenQuery(int field, const struct TokenSpec& token, bool leavesOnly);
  Xapian::Query UnitInField(int field, const Unit& unit, bool inNear);
  Xapian::Query AcrossFields(const QuorvalQuery& query, const Unit& unit, bool scaled);
  Xapian::Query NearAcrossFields(const QuorvalQuery& query, const std::vector<Unit>& units,
                                 Xapian::termcount window);
  Xapian::Query Expand(int field, const struct TokenSpec& token, bool leavesOnly);
  Xapian::Query Prefilter(const QuorvalQuery& query, const QuorvalSearchWord& word);

  // Counts terms into the search's budget; throws kErrSearch over it.
  void CountTerms(size_t n);

  const std::vector<Xapian::WritableDatabase>& mShards;
  const Tokenizer& mTokenizer;
  size_t mTerms = 0;
  size_t mWalked = 0;
};
