// TabSearch: what the engine sends for the tab's search: new results and their counts, typo
// proposals, row infos, document contents for the content receivers and word completions.
#include <QLoggingCategory>
#include <algorithm>

#include "search/CompletionRequests.h"
#include "search/MatchesModel.h"
#include "search/SearchTabControllerNotifier.h"
#include "search/TabSearch.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/UserDefaults.h"

void TabSearch::searchNotificationCallback() {
  if (!mSearch || !sSearchCenterRef) return;
  // 1. New results: the counts, the end of the run, the rows reset. The engine keeps one queue
  // of searches with new results for every tab, and this signal may find another tab's search
  // there first: each search taken goes to its own tab (dropped, it would leave that tab
  // searching for ever), until the queue is empty.
  while (QVSearchRef ready = QVGetSearchWithResults(sSearchCenterRef)) {
    TabSearch* owner = ready == mSearch ? this : SearchTabControllerNotifier::shared().tabWithSearch(ready);
    if (owner) owner->resultsArrived();
    if (!mSearch || !sSearchCenterRef) return;  // this tab or the application closed meanwhile
  }
  // 2. Typo proposals, from a queue the engine likewise keeps for every tab.
  collectQuerySuggestions();
  // 3. Row infos.
  int32_t first = 0, last = -1;
  if (QVIsMatchesInfoAvailable(mSearch, &first, &last)) mMatches->rowsArrived(first, last);
  // 4. A document content, 5. word suggestions.
  mContentReceivers.deliver(mSearch);
  mCompletions->collect(mSearch);
}

void TabSearch::resultsArrived() {
  countResults();
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  if (defaults.boolForKey("ProposeFixingTypos"))
    mCurrentQuerySuggestionTag =
        QVRequestQuerySuggestion(mSearch, 2, float(defaults.doubleForKey("AutocompleteDistanceRankFactor")));
}

void TabSearch::sourceNotificationCallback() {
  if (sSearchCenterRef) emit sourcesChanged();
}

void TabSearch::countResults() {
  const bool finished = readCounts();
  if (finished) finish();
  mMatches->reset(mLastCounts.listed);
}

bool TabSearch::readCounts() {
  SearchCounts c;
  uint8_t upTo = 0, ranked = 0, excerpts = 0, spotlight = 0, finished = 0;
  const char* indexName = "";
  QVCountMatches(mSearch, &c.listed, &c.further, &upTo, &c.outsideFolder, &ranked, &excerpts, &spotlight, &finished,
                 &c.status, &indexName);
  c.upTo = upTo;
  c.ranked = ranked;
  c.excerpts = excerpts;
  c.spotlightAttributes = spotlight;
  c.finished = finished;
  c.statusIndexName = QString::fromUtf8(indexName ? indexName : "");
  const bool newStatus = c.status != mLastCounts.status || !mLastCounts.finished;
  mLastCounts = c;
  if (c.ranked != mResultsAreRanked) {
    mResultsAreRanked = c.ranked;
    mMatches->setResultsAreRanked(c.ranked);
  }
  if (c.excerpts != mExcerptsCanBeRequested || c.spotlightAttributes != mSpotlightAttributesCanBeRequested) {
    mExcerptsCanBeRequested = c.excerpts;
    mSpotlightAttributesCanBeRequested = c.spotlightAttributes;
    emit excerptsAvailabilityChanged();
  }
  emit resultsCounted(c, newStatus);
  return c.finished;
}

void TabSearch::collectQuerySuggestions() {
  // Each proposal taken goes to the tab that asked for it (dropped, another tab's proposal
  // would never show), until the queue is empty; one no tab asks for any more is stale.
  uint32_t tag = 0;
  std::string bad, better;
  while (QVGetQuerySuggestion(sSearchCenterRef, &tag, &bad, &better)) {
    TabSearch* owner =
        tag == mCurrentQuerySuggestionTag ? this : SearchTabControllerNotifier::shared().tabAskingSuggestion(tag);
    if (owner && !bad.empty())
      emit owner->querySuggested(QString::fromStdString(bad), QString::fromStdString(better));
    if (!mSearch || !sSearchCenterRef) return;  // this tab or the application closed meanwhile
  }
}
