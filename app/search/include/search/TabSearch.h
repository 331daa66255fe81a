// TabSearch: the search behind one search tab, without widgets. It owns the tab's engine
// search for its whole life (made by open(), released when it is destroyed), its source
// registration, the results model and the engine's notifications of both; every run aborts
// the search, resets it and builds it again (sources, query string, criteria, search folder)
// before starting it. What the engine says comes out as signals, which the tab's view
// (SearchTab) shows; the view hands in what only it knows (the checked sources, the text of
// the query field). Engine signals reach it on the main thread through
// SearchTabControllerNotifier. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "search/ContentReceivers.h"
#include "search/CriterionRecord.h"
#include "search/SearchCountText.h"
#include "search/TabQuery.h"
#include "searchcenter/QVTypes.h"

class CompletionRequests;
class MatchesModel;

class TabSearch : public QObject {
  Q_OBJECT
public:
  explicit TabSearch(QObject* parent = nullptr);
  ~TabSearch() override;

  // Wake: makes the engine search, sorted as given, and registers for source changes. Does
  // nothing without an engine.
  void open(uint32_t sortCriterion, bool descending, uint32_t dateKind);
  // No engine signal reaches this search any more and no progress poll is pending.
  void detach();
  // Detaches, aborts and releases the engine search (the results model stays, empty). Also
  // done when it is destroyed.
  void close();

  QVSearchRef search() const { return mSearch; }
  MatchesModel* matches() const { return mMatches; }
  // Word completions of the query fields, asked of the search's sources.
  CompletionRequests* completions() const { return mCompletions; }
  // Sent every document content the search returns.
  ContentReceivers& contentReceivers() { return mContentReceivers; }

  // ---- What a run searches (TabSearchRun.cpp)
  // The criteria, the query field's fields and the search folder of the next runs.
  TabQuery& query() { return mQuery; }
  const TabQuery& query() const { return mQuery; }
  // The field choice of the query field, also kept as the default of new tabs
  // ("searchOnFields").
  void setSearchOnFields(uint32_t mask);
  // Rebuilds `search` over `sources` (the tab's, or a bookmark's temporary search); answers
  // whether at least one source was added. With `attributes`, the keys of Spotlight
  // attributes the criteria filter on are collected.
  bool setupSearch(QVSearchRef search, const std::vector<QVSourceRef>& sources, const QString& fieldText,
                   bool usingSearchString, bool updateTabName = true, QStringList* attributes = nullptr);
  // Starts a run over `sources`; answers false, with the rows emptied and nothing started,
  // when no source could be added. The engine's settings are written 10 s after the last
  // run. At most "maxResults" matches are listed.
  bool start(const std::vector<QVSourceRef>& sources, const QString& fieldText);
  void abort();
  // The result limit of the runs (0: none).
  uint32_t maxResults() const { return mMaxResults; }
  void setMaxResults(uint32_t maxResults) { mMaxResults = maxResults; }
  // The same search narrowed to its filtering categories in that order (no new query); the
  // new counts and rows follow at once (TabSearchRefine.cpp).
  void refine(uint32_t sortCriterion, bool descending, uint32_t dateKind);
  // The highlight string of the current query and its parsed words.
  void buildSearchString(const QString& fieldText);
  QString searchString() const { return mSearchString; }
  const std::vector<QuorvalSearchWord>& searchWordList() const { return mSearchWordList; }
  const QStringList& filterSpotlightAttributes() const { return mFilterSpotlightAttributes; }
  // The name the query gives the tab ("" until a run names it).
  QString queryName() const { return mQueryName; }
  bool searchInProgress() const { return mSearchInProgress; }
  // Asks for the combination of two tabs' results (0 and, 1 or, 2 and not, 3 xor), run by
  // runPendingMerge() once the sources are ready (it does nothing without a merge asked).
  void mergeTabs(TabSearch* a, TabSearch* b, uint32_t mergeOperator);
  void runPendingMerge(const std::vector<QVSourceRef>& sources);

  // ---- What the engine sends (TabSearchNotifications.cpp)
  // One engine signal for this search / its source registration (main thread).
  void searchNotificationCallback();
  void sourceNotificationCallback();
  const SearchCounts& lastCounts() const { return mLastCounts; }
  bool resultsAreRanked() const { return mResultsAreRanked; }
  bool excerptsCanBeRequested() const { return mExcerptsCanBeRequested; }
  bool spotlightAttributesCanBeRequested() const { return mSpotlightAttributesCanBeRequested; }
  // The tag of the typo proposal asked after the last results (0: none asked yet).
  uint32_t querySuggestionTag() const { return mCurrentQuerySuggestionTag; }

signals:
  // New results were counted (the rows are reset right after); `newStatus` when the status
  // differs from the last run's or that run had not finished.
  void resultsCounted(const SearchCounts& counts, bool newStatus);
  void searchFinished();
  // A run started (its categories are still empty).
  void searchStarted();
  // Whether excerpts or Spotlight attributes can be asked for the rows changed.
  void excerptsAvailabilityChanged();
  // A progress poll of the running search (phase 0 or a negative fraction: unknown).
  void progressPolled(uint32_t phase, float fraction);
  void queryNameChanged(const QString& name);
  // The typo proposal of the last run.
  void querySuggested(const QString& badWord, const QString& betterWord);
  // The engine has source changes for this registration (read them with `this` as context).
  void sourcesChanged();
  // A criterion's regular expression did not compile (the run goes on without it).
  void filterError(const QString& title);

private:
  void pollProgress();
  void countResults();
  // New results of this search: the counts read, a query suggestion asked.
  void resultsArrived();
  // The counts read and told (resultsCounted); whether the search is finished.
  bool readCounts();
  void finish();
  void collectQuerySuggestions();
  uint32_t adjustSearchFieldMask(uint32_t mask) const;
  void addCriteria(QVSearchRef search, QStringList* attributes);

  QVSearchRef mSearch = nullptr;
  MatchesModel* mMatches = nullptr;
  bool mRegistered = false;
  bool mClosed = false;
  QTimer mProgressTimer;
  QTimer mWriteSettingsTimer;
  TabQuery mQuery;
  uint32_t mMaxResults = 1000;
  QString mQueryName;
  QString mSearchString;
  std::vector<QuorvalSearchWord> mSearchWordList;
  QStringList mFilterSpotlightAttributes;
  bool mSearchInProgress = false;
  SearchCounts mLastCounts;
  bool mResultsAreRanked = true;
  bool mExcerptsCanBeRequested = true;
  bool mSpotlightAttributesCanBeRequested = false;
  bool mMergePending = false;
  QPointer<TabSearch> mMergeA;
  QPointer<TabSearch> mMergeB;
  uint32_t mMergeOperator = 0;
  ContentReceivers mContentReceivers;
  CompletionRequests* mCompletions = nullptr;
  uint32_t mCurrentQuerySuggestionTag = 0;
};
