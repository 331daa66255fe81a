// QuorvalSearcher: the query side of the engine, owned by it (Quorval::Searcher). Runs the
// queries over the open index and the stages after them, and makes excerpts and suggestions.
//
// A search is Search, then (as the caller needs them) RegExpStage, UnanchoredExactString-
// Stage and FilterStage on the same result list; the stages use the progress listener
// and or-operator given to the last Search. Every call throws kErrNotOpen without an
// index, and kErrSearch for a failed search (the text says why: a wildcard over its
// bound, a regular expression that does not compile, the progress listener asking to
// stop, a database failure).
//
// Thread rule: that of its engine (the engine's thread only).
#pragma once

#include "lexon/QuorvalCallbacks.h"
#include "lexon/QuorvalQuery.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Quorval;

class QuorvalSearcher {
public:
  explicit QuorvalSearcher(Quorval& engine);
  ~QuorvalSearcher();
  QuorvalSearcher(const QuorvalSearcher&) = delete;
  QuorvalSearcher& operator=(const QuorvalSearcher&) = delete;

  // One candidate: document ID and rank (0..1, the best document 1; 0 when not ranked).
  struct Result {
    int32_t docID;
    float rank;
  };
  using ResultList = std::vector<Result>;

  // Runs the queries (their index parts; see QuorvalQuery.h for the words), and-ed or, with
  // orOperator, or-ed, into results (best first). rank false (or queries that only match
  // all documents) gives unranked results and clears `ranked`; `excerptsCanBeRequested` is
  // cleared when the index stores no texts. An empty query finds nothing. progress may be
  // null; SearchProgress is asked every few milliseconds and false stops the search.
  void Search(const std::vector<QuorvalQuery>& queries, bool orOperator, bool rank, bool,
              QuorvalProgress* progress, ResultList& results, bool& ranked,
              bool& excerptsCanBeRequested);
  // Keeps the candidates whose stored texts (the fields of weight > 0) satisfy every
  // regular expression of the queries (negated ones: do not match). With limit > 0 it stops
  // after `limit` kept documents; returns how many candidates were left unexamined (the
  // low-relevance count). Patterns run with match, depth and heap limits; a text on which a
  // pattern hits them counts as not matching.
  int32_t RegExpStage(const std::vector<QuorvalQuery>& queries, ResultList& results, int32_t limit);
  // The same for the unanchored exact strings (compared under their ignore masks).
  int32_t UnanchoredExactStringStage(const std::vector<QuorvalQuery>& queries,
                                     ResultList& results, int32_t limit);
  // Calls filter Start once, Filter once per candidate in order with its record, Stop once;
  // keeps the accepted ones, at most limit (> 0) of them; returns the unexamined count.
  // A null filter only applies the limit. The records handed to the filter are the engine's
  // (kept for the next searches until their documents change): the filter reads the index
  // only.
  int32_t FilterStage(QuorvalDocDataFilter* filter, ResultList& results, int32_t limit);
  // Drops the records kept for the filter stages, as reopening the index does (they are
  // always current without it): for measuring a search's first run.
  void ForgetCachedRecords();

  // One excerpt per ID, same order: about lengthInWords words (0: 30) of the stored content
  // around the best passage of hits (the other texts when the content has none; the lead of
  // the content when nothing matches), cut at word boundaries, "…" where the text goes on.
  // An unknown ID gives "".
  std::vector<std::u16string> GetExcerpts(const std::vector<QuorvalQuery>& queries,
                                          bool orOperator, const std::vector<int32_t>& docIDs,
                                          int32_t lengthInWords);
  // Up to maxPerDocument (<= 0: 10) non-overlapping passages per ID, best first when
  // sortByRank, else in text order; none when nothing matches. options: no bits defined.
  std::vector<std::vector<std::u16string>> GetMultipleExcerpts(
      const std::vector<QuorvalQuery>& queries, bool orOperator,
      const std::vector<int32_t>& docIDs, int32_t lengthInWords, int32_t maxPerDocument = 10,
      bool sortByRank = true, int32_t options = 0);
  // Words of the vocabulary (folded, as indexed) for a partial word: with startingWith those
  // that begin with it; with maxEditDistance > 0 those (of the same first letter) within that
  // many edits of it (of a prefix of them with startingWith). Ordered by document frequency,
  // each edit dividing the score by (1 + rankFactor). At most count (<= 0: 10).
  std::vector<std::u16string> GetPartialWordSuggestions(const std::u16string& partialWord,
                                                        bool startingWith,
                                                        int32_t maxEditDistance, int32_t count,
                                                        float rankFactor);
  // For the first query word that no field holds: the best word of the vocabulary within
  // maxEditDistance (<= 0: 2) edits. True with both words, false when there is none.
  bool GetQuerySuggestion(const std::vector<QuorvalQuery>& queries, int32_t maxEditDistance,
                          float rankFactor, std::u16string& badWord, std::u16string& betterWord);

  // Documents whose content holds at least uniqueWords distinct words, each with the share of
  // its distinct words that occur in no other document (0..1), highest share first.
  std::vector<std::pair<int32_t, float>> FindGarbageDocuments(uint32_t uniqueWords);

  // What a search leaves for its stages (private to the search files).
  struct SearchState;
  struct SearchStateDeleter {
    void operator()(SearchState* state) const;
  };

private:
  SearchState& SearchStateOf(QuorvalProgress* progress, bool orOperator);
  Quorval& mEngine;
  std::unique_ptr<SearchState, SearchStateDeleter> mSearchState;
};
