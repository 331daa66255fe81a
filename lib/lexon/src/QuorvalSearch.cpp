// The main search run: the Xapian match of the queries' index parts.
#include "QuorvalSearchQuery.h"
#include "QuorvalSearchState.h"
#include "toolbelt/HierarchicalException.h"

using namespace quorval_internal;
using namespace quorval_search;

static_assert(sizeof(Quorval::Result) == 8, "a result is one 8-byte entry {docID, rank}");

namespace {

// Lets the progress listener stop a match that runs over many documents: every few hundred
// candidates it asks, and once told to stop it rejects the rest (Xapian then ends quickly).
class StopDecider : public Xapian::MatchDecider {
public:
  explicit StopDecider(QuorvalSearcher::SearchState& state) : mState(state) {}
  bool operator()(const Xapian::Document&) const override {
    if (mStopped) return false;
    if ((++mCalls & 255) == 0) {
      try {
        mState.Report(QuorvalProgress::kActionSearchWords, -1.0f);
      } catch (const HierarchicalException&) {
        mStopped = true;
        return false;
      }
    }
    return true;
  }
  bool Stopped() const { return mStopped; }

private:
  QuorvalSearcher::SearchState& mState;
  mutable uint64_t mCalls = 0;
  mutable bool mStopped = false;
};

}  // namespace

QuorvalSearcher::QuorvalSearcher(Quorval& engine) : mEngine(engine) {}

QuorvalSearcher::~QuorvalSearcher() = default;

QuorvalSearcher::SearchState& QuorvalSearcher::SearchStateOf(QuorvalProgress* progress,
                                                             bool orOperator) {
  if (!mSearchState) mSearchState.reset(new SearchState);
  mSearchState->progress = progress;
  mSearchState->orOperator = orOperator;
  mSearchState->matchedByQuery.clear();
  mSearchState->lastReport = {};
  return *mSearchState;
}

void QuorvalSearcher::Search(const std::vector<QuorvalQuery>& queries, bool orOperator, bool rank,
                             bool, QuorvalProgress* progress, ResultList& results, bool& ranked,
                             bool& excerptsCanBeRequested) {
  results.clear();
  auto& impl = QuorvalInternal::Of(mEngine);
  Xapian::WritableDatabase& db = impl.ReadDb();
  SearchState& state = SearchStateOf(progress, orOperator);
  if (!impl.storeContents) excerptsCanBeRequested = false;
  try {
    impl.FlushPendingForSearch();
    state.Report(QuorvalProgress::kActionSearchWords, 0.0f, true);
    size_t wordCount = 0;
    for (const QuorvalQuery& q : queries) wordCount += q.words.size();
    if (wordCount > QuorvalSearchQuery::kMaxSearchWords)
      Fail(Quorval::kErrSearch, 3705,
           "the search has " + std::to_string(wordCount) + " words, more than " +
               std::to_string(QuorvalSearchQuery::kMaxSearchWords));
    QuorvalSearchQuery builder(impl.shards, impl.tokenizer);
    std::vector<Xapian::Query> parts;
    bool scored = false, anyEmpty = false, stageWords = false;
    std::vector<std::vector<std::pair<size_t, size_t>>> proximityRanges(queries.size());
    std::vector<QuorvalSearchQuery::Built> built;
    for (const QuorvalQuery& q : queries) {
      built.push_back(builder.Build(q));
      if (built.back().query.empty()) {
        anyEmpty = true;
        continue;
      }
      parts.push_back(built.back().query);
      scored = scored || built.back().scored;
      stageWords = stageWords || HasStageWords(q) || !built.back().verify.empty();
      proximityRanges[built.size() - 1] = built.back().verify;
    }
    if (parts.empty() || (!orOperator && anyEmpty)) return;  // nothing to look for
    const Xapian::Query query =
        parts.size() == 1 ? parts[0]
                          : Xapian::Query(orOperator ? Xapian::Query::OP_OR : Xapian::Query::OP_AND,
                                          parts.begin(), parts.end());
    const Xapian::doccount all = db.get_doccount();
    if (all == 0) return;

    Xapian::Enquire enquire(db);
    enquire.set_query(query);
    if (!rank || !scored) {
      enquire.set_weighting_scheme(Xapian::BoolWeight());
      ranked = false;
    }
    StopDecider decider(state);
    const Xapian::MSet mset = enquire.get_mset(0, all, all, nullptr, &decider);
    if (decider.Stopped()) Fail(Quorval::kErrSearch, 3700, "search stopped by its caller");
    const double top = mset.get_max_attained();
    results.reserve(mset.size());
    // Beside parked writers, removed documents may still be in the database. (A decider
    // cannot leave them out: it sees each shard's own document numbers.)
    const bool hide =
        impl.parkedReaders > 0 && (!impl.removedSet.empty() || !impl.parkedDeletions.empty());
    for (auto it = mset.begin(); it != mset.end(); ++it) {
      if (hide && impl.Gone(*it)) continue;
      const float r = (ranked && top > 0) ? float(it.get_weight() / top) : 0.0f;
      results.push_back(Result{int32_t(*it), r});
    }

    // With the or-operator, a stage condition belongs to its own query: remember which
    // documents each query's index part matched.
    if (orOperator && stageWords && queries.size() > 1) {
      state.matchedByQuery.resize(queries.size());
      for (size_t q = 0; q < queries.size(); ++q) {
        if (built[q].query.empty()) continue;
        Xapian::Enquire one(db);
        one.set_query(built[q].query);
        one.set_weighting_scheme(Xapian::BoolWeight());
        const Xapian::MSet m = one.get_mset(0, all, all, nullptr, &decider);
        if (decider.Stopped()) Fail(Quorval::kErrSearch, 3700, "search stopped by its caller");
        for (auto it = m.begin(); it != m.end(); ++it) state.matchedByQuery[q].insert(*it);
      }
    }

    // Anchored exact strings, and proximities the index could not check: the index found
    // their words; the stored texts decide (when the index keeps them).
    StageChecker anchored(queries, StageKind::kAnchoredExact);
    StageChecker proximity(queries, proximityRanges);
    for (StageChecker* checker : {&anchored, &proximity}) {
      if (checker->Empty() || (checker == &proximity && !impl.storeContents)) continue;
      ResultList kept;
      for (size_t i = 0; i < results.size(); ++i) {
        state.Report(QuorvalProgress::kActionSearchWords, float(i) / float(results.size()));
        StoredFieldsCache fields(mEngine, Xapian::docid(results[i].docID));
        if (checker->Passes(state, fields, Xapian::docid(results[i].docID))) kept.push_back(results[i]);
      }
      results.swap(kept);
    }
    state.Report(QuorvalProgress::kActionSearchWords, 1.0f, true);
  } catch (const Xapian::Error& e) {
    results.clear();
    Fail(Quorval::kErrSearch, 3703, e.get_description());
  }
}
