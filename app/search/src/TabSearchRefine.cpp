// TabSearch: narrowing the search to its filtering categories without a new query.
#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/TabSearch.h"

void TabSearch::refine(uint32_t sortCriterion, bool descending, uint32_t dateKind) {
  if (!mSearch) return;
  SearchEngineCalls::shared().refineSearch(mSearch, sortCriterion, descending, dateKind);
  // The engine narrows the rows at once and says nothing more: the counts and rows are read
  // now. A run still going tells its end as usual.
  readCounts();
  mMatches->reset(mLastCounts.listed);
}
