/*
 * Checks documents against the conditions that can only be decided on their stored texts. A
 * StageChecker compiles the conditions once, grouped by query, and is then asked about one
 * document at a time, reading its texts through a StoredFieldsCache that loads and decodes on
 * demand. The search state tells it whether the queries are or-ed and which documents each one
 * matched, and also paces the progress reports through which a caller can stop the work. The
 * checker keeps a reference to the queries, so they must outlive it.
 */
#include "QuorvalSearchState.h"

#include "QuorvalHitFinder.h"
#include "QuorvalRegExp.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/CLexon.h"

using namespace quorval_internal;
using Word = QuorvalSearchWord;

void QuorvalSearcher::SearchStateDeleter::operator()(SearchState* state) const { delete state; }

void QuorvalSearcher::SearchState::Report(QuorvalProgress::ProgressAction action, float fraction,
                                          bool force) {
  if (!progress) return;
  const auto now = std::chrono::steady_clock::now();
  // Often enough that an abort or a time-out acts well within 100 ms, rarely enough to cost
  // nothing.
  if (!force && now - lastReport < std::chrono::milliseconds(5)) return;
  // Forced reports restart the interval too: after one at 0 ms, a plain call at 3 ms is dropped
  // and one at 6 ms goes through.
  lastReport = now;
  if (!progress->SearchProgress(action, fraction))
    Fail(Quorval::kErrSearch, 3700, "search stopped by its caller");
}

namespace quorval_search {

std::string TermText(std::u16string_view folded) {
  std::string utf8;
  AppendUTF8(utf8, folded);
  return utf8;
}

bool IsStageWord(const QuorvalSearchWord& word, StageKind kind) {
  switch (kind) {
    case StageKind::kRegExp: return !word.regExp.empty();
    case StageKind::kUnanchoredExact: return word.HasUnanchoredExactString();
    case StageKind::kAnchoredExact: return !word.exactString.empty() && word.exactStringAnchored;
    // Proximity concerns ranges of words, not single ones; its conditions come from the
    // constructor that takes ranges.
    case StageKind::kProximity: return false;
  }
  return false;
}

bool HasStageWords(const QuorvalQuery& query) {
  for (const Word& w : query.words)
    if (!w.regExp.empty() || !w.exactString.empty()) return true;
  return false;
}

// Loads the document on the first call and decodes each field on its first use. The returned
// reference stays valid as long as the cache, because a filled slot is never replaced. f must be
// below kFieldCount; it is not checked here.
const std::u16string& StoredFieldsCache::Field(int f) {
  if (!mLoaded) {
    // Set before loading, so a document that cannot be loaded is not tried again and all its
    // fields read as empty.
    mLoaded = true;
    Xapian::Document doc;
    if (QuorvalInternal::Of(mEngine).LoadDocument(mID, doc)) mData = doc.get_data();
  }
  std::optional<std::u16string>& slot = mFields[size_t(f)];
  if (!slot) {
    std::string utf8;
    // Filled before decoding, so a field that is absent or fails to decode is remembered as empty
    // text.
    slot.emplace();
    if (!mData.empty() && QuorvalInternal::Of(mEngine).codec.DecodeField(mData, f, utf8))
      CUTFConverter::ConvertUTF8toUTF16(utf8, *slot);
  }
  return *slot;
}

// One test on a document's texts. QueryHolds uses regExp if set, else finder, else table with
// mapped; an anchored exact string sets table and mapped as well, but its finder decides.
struct StageChecker::Condition {
  bool negate = false;
  std::unique_ptr<QuorvalRegExp> regExp;
  const CUnicodeMappingTable* table = nullptr;
  std::u16string mapped;
  std::unique_ptr<QuorvalHitFinder> finder;  // anchored exact strings: whole words only
};

StageChecker::StageChecker(const std::vector<QuorvalQuery>& queries, StageKind kind)
    : mConditions(queries.size()), mQueries(queries) {
  for (size_t q = 0; q < queries.size(); ++q) {
    for (const Word& w : queries[q].words) {
      if (!IsStageWord(w, kind)) continue;
      Condition c;
      if (kind == StageKind::kRegExp) {
        c.negate = w.regExpNegate;
        c.regExp = std::make_unique<QuorvalRegExp>(w.regExp);
        if (!c.regExp->Valid())
          Fail(Quorval::kErrSearch, 3702, "regular expression: " + c.regExp->ErrorText());
      } else {
        c.negate = (w.flags & Word::kExcluded) != 0;
        c.table = &CLexon::MappingTableForExactStringIgnoreMask(w.exactStringIgnoreMask, true);
        // The string is mapped once here with the table that later searches the text, so both
        // sides are compared under the same ignore mask.
        c.mapped = c.table->MapText(w.exactString);
        if (kind == StageKind::kAnchoredExact) {
          Word plain = w;
          // The finder looks for the string as a wanted word, so a hit means it is present; the
          // exclusion is carried by negate alone.
          plain.flags &= ~Word::kExcluded;
          c.finder = std::make_unique<QuorvalHitFinder>(std::vector<Word>{plain});
        }
      }
      mConditions[q].push_back(std::move(c));
      mEmpty = false;
    }
  }
}

StageChecker::StageChecker(const std::vector<QuorvalQuery>& queries,
                           const std::vector<std::vector<std::pair<size_t, size_t>>>& ranges)
    : mConditions(queries.size()), mQueries(queries) {
  for (size_t q = 0; q < queries.size() && q < ranges.size(); ++q) {
    for (const auto& [first, last] : ranges[q]) {
      if (last >= queries[q].words.size() || first > last) continue;
      Condition c;
      // Ranges include their last word, hence the + 1: first 2 and last 4 give words 2, 3 and 4.
      c.finder = std::make_unique<QuorvalHitFinder>(std::vector<Word>(
          queries[q].words.begin() + ptrdiff_t(first), queries[q].words.begin() + ptrdiff_t(last) + 1));
      if (c.finder->Empty()) continue;
      mConditions[q].push_back(std::move(c));
      mEmpty = false;
    }
  }
}

StageChecker::~StageChecker() = default;

// All conditions of the query must hold, but each may be met in a different field. Only fields
// with a weight above 0 are searched, so a negated condition fails as soon as one of those matches
// and ignores the others.
bool StageChecker::QueryHolds(size_t q, StoredFieldsCache& fields) {
  for (Condition& c : mConditions[q]) {
    bool matched = false;
    for (int f = 0; f < Quorval::kFieldCount && !matched; ++f) {
      if (!(mQueries[q].WeightOf(f) > 0)) continue;
      const std::u16string& text = fields.Field(f);
      // Empty fields are never tested, so a pattern able to match empty text finds nothing in
      // them, and a document without texts meets only negated conditions.
      if (text.empty()) continue;
      if (c.regExp) {
        // A match that hits the limits counts as no match: the pattern cannot stall us.
        matched = c.regExp->Matches(text) == QuorvalRegExp::kMatch;
      } else if (c.finder) {
        std::vector<QuorvalFoundWord> hits;
        c.finder->Find(text, hits, nullptr, 1);
        matched = !hits.empty();
      } else {
        size_t position, length;
        matched = c.table->FindMappedText(text, c.mapped, 0, position, length);
      }
    }
    // Fails in two cases: a wanted text was not found, or an excluded one was.
    if (matched == c.negate) return false;
  }
  return true;
}

bool StageChecker::Passes(QuorvalSearcher::SearchState& state, StoredFieldsCache& fields,
                          Xapian::docid id) {
  // Without the or-operator, one failing query rejects the document; queries that have no
  // condition of this kind have no say.
  if (!state.orOperator) {
    for (size_t q = 0; q < mConditions.size(); ++q)
      if (!mConditions[q].empty() && !QueryHolds(q, fields)) return false;
    return true;
  }
  for (size_t q = 0; q < mConditions.size(); ++q) {
    // With the or-operator, a query that did not match the document in the index cannot vouch for
    // it. Say A has a regular expression and B has none: a document matched only by A must satisfy
    // the expression, while one matched by B passes at once. A query without an entry in
    // matchedByQuery is treated as having matched.
    if (q < state.matchedByQuery.size() && !state.matchedByQuery[q].count(id)) continue;
    if (mConditions[q].empty() || QueryHolds(q, fields)) return true;
  }
  return false;
}

}  // namespace quorval_search
