// QuorvalSearcher::SearchState: what one search run leaves for the stages that follow it (the
// regular-expression, exact-string and filtering stages are separate calls of the caller),
// and the helpers the search files share. Private to the engine's search files.
//
// Owned by the engine's searcher; used on the engine's thread only.
#pragma once

#include "QuorvalInternal.h"
#include "lexon/QuorvalQuery.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

struct QuorvalSearcher::SearchState {
  QuorvalProgress* progress = nullptr;
  bool orOperator = false;
  // With the or-operator and stage conditions: per query, the documents its index part
  // matched (a document passes a stage through any query that matched it).
  std::vector<std::unordered_set<Xapian::docid>> matchedByQuery;
  std::chrono::steady_clock::time_point lastReport{};

  // Asks the progress listener at most every few milliseconds (always when force); throws
  // (kErrSearch) when it answers false.
  void Report(QuorvalProgress::ProgressAction action, float fraction, bool force = false);
};

namespace quorval_search {

// Kinds of conditions checked against stored texts.
enum class StageKind { kAnchoredExact, kRegExp, kUnanchoredExact, kProximity };

bool IsStageWord(const QuorvalSearchWord& word, StageKind kind);
bool HasStageWords(const QuorvalQuery& query);

// The stored texts of one document, decoded field by field on first use.
class StoredFieldsCache {
public:
  StoredFieldsCache(Quorval& engine, Xapian::docid id) : mEngine(engine), mID(id) {}
  // Field f's text ("" when the document has none).
  const std::u16string& Field(int f);

private:
  Quorval& mEngine;
  Xapian::docid mID;
  bool mLoaded = false;
  std::string mData;
  std::array<std::optional<std::u16string>, Quorval::kFieldCount> mFields;
};

// Checks the stage conditions of the queries on documents (compiled once per stage).
class StageChecker {
public:
  StageChecker(const std::vector<QuorvalQuery>& queries, StageKind kind);
  // kProximity: per query, the word ranges to check (QuorvalSearchQuery::Built::verify).
  StageChecker(const std::vector<QuorvalQuery>& queries,
               const std::vector<std::vector<std::pair<size_t, size_t>>>& ranges);
  ~StageChecker();
  bool Empty() const { return mEmpty; }
  // Whether the document passes: every query's conditions of this kind hold (with the
  // or-operator: some query that matched the document holds them).
  bool Passes(QuorvalSearcher::SearchState& state, StoredFieldsCache& fields, Xapian::docid id);

private:
  struct Condition;
  bool QueryHolds(size_t q, StoredFieldsCache& fields);
  std::vector<std::vector<Condition>> mConditions;  // per query
  const std::vector<QuorvalQuery>& mQueries;
  bool mEmpty = true;
};

// UTF-8 of a folded token, as the index keeps words.
std::string TermText(std::u16string_view folded);

}  // namespace quorval_search
