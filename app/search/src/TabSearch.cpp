/*
 * Ties one tab to its engine search from opening to closing. open() creates the search with this
 * object as the callback context and hands the same handle to the matches model. close() undoes
 * that in order: notifier and polling first, then the model, then the handle itself. While the
 * shared sSearchCenterRef is null, no engine call is made here.
 */
#include "search/TabSearch.h"

#include "search/CompletionRequests.h"
#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchTabControllerNotifier.h"
#include "search/SearchTabDefaults.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr int kProgressPollMs = 500;
constexpr int kWriteSettingsDelayMs = 10000;
}  // namespace

TabSearch::TabSearch(QObject* parent) : QObject(parent) {
  mMatches = new MatchesModel(this);
  mCompletions = new CompletionRequests(this);
  // Single shot, because pollProgress() arms the next round itself; stopping the timer once in
  // finish() or detach() therefore ends the polling.
  mProgressTimer.setSingleShot(true);
  mProgressTimer.setInterval(kProgressPollMs);
  connect(&mProgressTimer, &QTimer::timeout, this, &TabSearch::pollProgress);
  // Each start() restarts this delay, so several searches less than 10 s apart lead to one write
  // after the last of them.
  mWriteSettingsTimer.setSingleShot(true);
  mWriteSettingsTimer.setInterval(kWriteSettingsDelayMs);
  connect(&mWriteSettingsTimer, &QTimer::timeout, this, [] {
    if (sSearchCenterRef) QVWriteSearchCenterSettings(sSearchCenterRef);
  });
  SearchTabDefaults::registerDefaults();
  mMaxResults = SearchTabDefaults::maxResults();
  const int64_t fields = UserDefaults::standardUserDefaults().integerForKey("searchOnFields");
  // A stored value of 0 or less is ignored and leaves the query's own mask in place.
  if (fields > 0) mQuery.setSearchOnFields(uint32_t(fields));
}

TabSearch::~TabSearch() { close(); }

// Also called by the destructor, so mClosed turns a second call into a no-op.
void TabSearch::close() {
  if (mClosed) return;
  mClosed = true;
  detach();
  // After the engine's handle is released its searches are gone with it.
  mMatches->setSearch(nullptr);
  UserDefaults::standardUserDefaults().setInteger("maxResults", mMaxResults);
  if (!sSearchCenterRef) return;
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  if (mSearch) {
    calls.abortSearch(mSearch);
    calls.releaseSearch(mSearch);
    mSearch = nullptr;
  }
  if (mRegistered) calls.unregisterSourceNotification(sSearchCenterRef, this);
}

void TabSearch::open(uint32_t sortCriterion, bool descending, uint32_t dateKind) {
  SearchTabControllerNotifier::shared().registerTab(this);
  // A second call must not create another search: the handle already held would be overwritten
  // without being released.
  if (!sSearchCenterRef || mSearch) return;
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  mSearch = calls.newSearch(sSearchCenterRef, sortCriterion, descending, dateKind,
                            &SearchTabControllerNotifier::searchCallback, this);
  mMatches->setSearch(mSearch);
  calls.registerSourceNotification(sSearchCenterRef, &SearchTabControllerNotifier::sourceCallback, this);
  mRegistered = true;
}

void TabSearch::detach() {
  SearchTabControllerNotifier::shared().unregisterTab(this);
  mProgressTimer.stop();
}
