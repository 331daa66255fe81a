// The stages after the main search: regular expressions and unanchored exact strings over
// the stored texts, and the caller's filter over the records.
#include <algorithm>

#include "QuorvalSearchState.h"

using namespace quorval_internal;
using namespace quorval_search;

namespace {

// Narrows results in place to the documents whose stored texts meet the conditions of this kind,
// keeping their order, and returns how many results at the end were never looked at. A limit of 0
// or less means no bound. When no word has such a condition, it returns before the limit is
// applied, so results can stay longer than limit.
int32_t RunTextStage(Quorval& engine, QuorvalSearcher::SearchState& state,
                     const std::vector<QuorvalQuery>& queries, Quorval::ResultList& results,
                     int32_t limit, StageKind kind, QuorvalProgress::ProgressAction action) {
  StageChecker checker(queries, kind);
  if (checker.Empty()) return 0;
  state.Report(action, 0.0f, true);
  Quorval::ResultList kept;
  int32_t lowRelevance = 0;
  const size_t n = results.size();
  for (size_t i = 0; i < n; ++i) {
    // Tested before each document, so the count includes the current one: with 10 results and
    // limit 3, if the third match is at index 4, the loop stops at i = 5 and returns 5. When the
    // last result fills the limit, the loop simply ends and 0 is returned.
    if (limit > 0 && int32_t(kept.size()) >= limit) {
      // Not looked at: they may or may not match.
      lowRelevance = int32_t(n - i);
      break;
    }
    state.Report(action, float(i) / float(n));
    // One cache per document, shared by all its conditions, so a field is decoded once however
    // many conditions look at it.
    StoredFieldsCache fields(engine, Xapian::docid(results[i].docID));
    if (checker.Passes(state, fields, Xapian::docid(results[i].docID))) kept.push_back(results[i]);
  }
  // Swapping only after the loop leaves the caller's results as they were when a report or a check
  // throws.
  results.swap(kept);
  state.Report(action, 1.0f, true);
  return lowRelevance;
}

}  // namespace

int32_t QuorvalSearcher::RegExpStage(const std::vector<QuorvalQuery>& queries, ResultList& results,
                                     int32_t limit) {
  auto& impl = QuorvalInternal::Of(mEngine);
  impl.ReadDb();
  // The state left by the search matters here: its orOperator and matchedByQuery decide how the
  // checker combines the queries for a document.
  SearchState& state = mSearchState ? *mSearchState : SearchStateOf(nullptr, false);
  try {
    return RunTextStage(mEngine, state, queries, results, limit, StageKind::kRegExp,
                        QuorvalProgress::kActionSearchRegExp);
  } catch (const Xapian::Error& e) {
    // No return follows, so Fail has to leave by throwing.
    Fail(Quorval::kErrSearch, 3710, e.get_description());
  }
}

int32_t QuorvalSearcher::UnanchoredExactStringStage(const std::vector<QuorvalQuery>& queries,
                                                    ResultList& results, int32_t limit) {
  auto& impl = QuorvalInternal::Of(mEngine);
  impl.ReadDb();
  SearchState& state = mSearchState ? *mSearchState : SearchStateOf(nullptr, false);
  try {
    return RunTextStage(mEngine, state, queries, results, limit, StageKind::kUnanchoredExact,
                        QuorvalProgress::kActionSearchExactStrings);
  } catch (const Xapian::Error& e) {
    Fail(Quorval::kErrSearch, 3711, e.get_description());
  }
}

void QuorvalSearcher::ForgetCachedRecords() { QuorvalInternal::Of(mEngine).ForgetRecords(); }

// Offers each result's record to the caller's filter in result order and keeps the accepted ones
// until limit is reached. The return value counts the results not offered for that reason; without
// a filter, it counts those cut off.
int32_t QuorvalSearcher::FilterStage(QuorvalDocDataFilter* filter, ResultList& results,
                                     int32_t limit) {
  auto& impl = QuorvalInternal::Of(mEngine);
  impl.ReadDb();
  SearchState& state = mSearchState ? *mSearchState : SearchStateOf(nullptr, false);
  const size_t n = results.size();
  int32_t lowRelevance = 0;
  if (!filter) {
    // With 50 results and limit 20, the first 20 stay and 30 is returned.
    if (limit > 0 && n > size_t(limit)) {
      lowRelevance = int32_t(n - size_t(limit));
      results.resize(size_t(limit));
    }
    return lowRelevance;
  }
  // Stop is called once, whatever happens after Start.
  struct StopOnExit {
    QuorvalDocDataFilter* filter;
    Quorval* engine;
    ~StopOnExit() { filter->StopFilteringDocData(engine); }
  };
  filter->StartFilteringDocData(&mEngine);
  // Created after Start has returned, so a Start that throws gets no Stop. It stands outside the
  // try block, so Stop also runs when the catch below throws, and only after that handler has
  // begun.
  StopOnExit stop{filter, &mEngine};
  try {
    state.Report(QuorvalProgress::kActionSearchFilter, 0.0f, true);
    ResultList kept;
    // Records are read a batch ahead: as many as the limit still needs (the filter may refuse
    // some, then the next batch follows), within bounds that keep the batch's memory small.
    constexpr size_t kMinBatch = 16, kMaxBatch = 1024;
    std::vector<std::string_view> records;
    std::vector<char> found;
    size_t batchStart = 0, batchCount = 0;
    for (size_t i = 0; i < n; ++i) {
      if (limit > 0 && int32_t(kept.size()) >= limit) {
        lowRelevance = int32_t(n - i);
        break;
      }
      state.Report(QuorvalProgress::kActionSearchFilter, float(i) / float(n));
      // Both counters start at 0, so the first pass always reads a batch; later ones are read only
      // when i runs past the current batch.
      if (i >= batchStart + batchCount) {
        // The subtraction cannot wrap: the test at the top of the loop has already ended it once
        // kept reached the limit.
        size_t want = limit > 0 ? size_t(limit) - kept.size() : n - i;
        // With limit 100 and 90 kept, 10 are wanted and 16 are read; without a limit and 5000
        // left, 1024 are read. The next lines cut the batch to what is left of results.
        want = std::clamp(want, kMinBatch, kMaxBatch);
        batchStart = i;
        batchCount = std::min(want, n - i);
        impl.ReadRecords(results, batchStart, batchCount, records, found);
      }
      const size_t k = i - batchStart;
      // A missing record is dropped without asking the filter; it counts neither towards the limit
      // nor in lowRelevance.
      if (!found[k]) continue;  // gone since
      const std::string_view record = records[k];
      if (filter->FilterDocData(&mEngine, results[i].docID, results[i].rank, record.data(),
                                int(record.size())))
        kept.push_back(results[i]);
    }
    results.swap(kept);
    state.Report(QuorvalProgress::kActionSearchFilter, 1.0f, true);
  } catch (const Xapian::Error& e) {
    Fail(Quorval::kErrSearch, 3712, e.get_description());
  }
  return lowRelevance;
}
