// SearchTab: one tab of a search window. It owns one engine search for its whole life
// (made when the tab wakes, released when it is destroyed); every run aborts it, resets it
// and builds it again (sources, query string, search folder) before starting it. Engine
// signals come back through SearchTabControllerNotifier. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "search/CriterionRecord.h"
#include "search/ResultTooltip.h"

#include "search/SearchCountText.h"
#include "searchcenter/QVTypes.h"
#include "shell/ShellWindows.h"

class ContentReceiver;
class QCompleter;
class QHBoxLayout;
class QLabel;
class QToolButton;
class SuggestPopover;
class QLineEdit;
class QProgressBar;
class QTableView;
class IndexStatus;
class MatchesModel;
class SearchSourceList;
class SearchTabModel;
class SearchTabLayout;
class QAbstractItemView;
class MatchesGestures;
class MatchesTable;
class PreviewHandoff;
class ResultActions;
class ResultPreview;
class ResultSelection;
class ResultSorter;

class SearchTab : public QWidget, public SearchTabController, public ResultTooltips::Source {
  Q_OBJECT
public:
  explicit SearchTab(QWidget* parent = nullptr);
  ~SearchTab() override;

  // SearchTabController
  bool isVirgin() const override { return mSearchTabStillVirgin; }
  void setupWithBookmark(const QVBookmark& bookmark, bool sources, bool criteria, bool onlyBasic,
                         bool categories, bool performSearch) override;

  // Runs the tab's query (the simple query field, or the criteria when there are some) over
  // the checked sources.
  void performSearch();
  // The same from a control: with Ctrl held the query runs in a new, unselected tab.
  void performSearchFromUser();
  void performSearchInNewTabFromUser();
  // Typing while search-as-you-type is on: runs now, or once the running search is done.
  void liveSearch();
  // The search button shows unless search-as-you-type ("SearchAsYouType") is on.
  void showSearchButton(bool show);
  bool searchButtonVisible() const { return mSearchButtonVisible; }
  void searchAsYouTypeChanged();
  // Offers to replace typographic quotes of a query field by straight ones.
  void fixCurlyQuotesIn(QLineEdit* field);
  // The field choice of the simple query (stored in "searchOnFields").
  void setSearchOnFields(uint32_t mask);
  void changeSearchOnFields(uint32_t mask);
  QToolButton* fieldChoiceButton() const { return mFieldChoiceButton; }
  // Checks over the checked sources for the criterion rows.
  void verifySelectedIndexMinimumVersionForCreationDate(bool creationDate);
  bool chexkIfOneSelectedSourceHasMoreThanIndexedFiles(long files) const;
  // Content receivers, sent every document content in registration order.
  void registerContentReceiver(ContentReceiver* receiver);
  void unregisterContentReceiver(ContentReceiver* receiver);
  // Word completion of a query field from the index's words: asked for at every change of its
  // text (typing or deleting) and with F5; one request in flight at a time.
  void startAutoComplete(QLineEdit* field);
  const QStringList& autocompleteSuggestions() const { return mAutocompleteSuggestions; }
  uint32_t autocompleteCommandTag() const { return mAutocompleteCommandTag; }
  // The typo proposal: its popover (null until the first) and applying it.
  SuggestPopover* suggestPopover() const { return mSuggestPopover; }
  void suggestFix();
  const QStringList& filterSpotlightAttributes() const { return mFilterSpotlightAttributes; }
  // The criteria of the tab (empty: the simple query field) and "any" rather than "all".
  void setCriteria(std::vector<CriterionRecord> criteria, bool any);
  // The highlight string of the current query and its parsed words.
  void buildSearchString();
  QString searchString() const { return mSearchString; }
  const std::vector<QuorvalSearchWord>& searchWordList() const { return mSearchWordList; }
  // The alert of a filter's regular expression that failed to compile.
  void delayedError(const QString& title, const QString& details, const QString& button);
  // Rebuilds `search` from the tab; answers whether at least one source was added. With
  // `attributes`, the keys of Spotlight attributes the criteria filter on are collected.
  bool setupSearch(QVSearchRef search, bool usingSearchString, bool updateTabName = true,
                   QStringList* attributes = nullptr);
  // One engine signal for this tab's search / its source registration (main thread).
  void searchNotificationCallback();
  void sourceNotificationCallback();
  void abortSearchProgress();
  // The status line while indexes launch ("Launching failed" wins over the count).
  void setLaunchingSources(int32_t launching, int32_t failed);

  QVSearchRef search() const { return mSearch; }
  QLineEdit* queryField() const { return mQueryField; }
  SearchSourceList* sourceList() const { return mSourceList; }
  QLabel* resultCountField() const { return mResultCountField; }
  QTableView* resultTable() const { return mResultTable; }  // the multi-column table
  QAbstractItemView* currentResultTable() const;
  SearchTabLayout* layoutManager() const { return mLayoutManager; }
  MatchesModel* matches() const { return mMatches; }
  IndexStatus* indexStatus() const { return mIndexStatus; }
  QString tabName() const { return mCurrentTabName; }
  bool searchInProgress() const { return mSearchInProgress; }
  const SearchCounts& lastCounts() const { return mLastCounts; }
  bool resultsAreRanked() const { return mResultsAreRanked; }
  bool excerptsCanBeRequested() const { return mExcerptsCanBeRequested; }
  bool spotlightAttributesCanBeRequested() const { return mSpotlightAttributesCanBeRequested; }
  int64_t estimatedExcerptsLengthInWords() const { return mEstimatedExcerptsLengthInWords; }
  // ResultTooltips::Source: the rows of the current result view have tooltips; the excerpt is
  // in them when that view does not show it.
  std::optional<ResultTooltip::Context> toolTipContext(const QAbstractItemView* view) const override;
  uint32_t searchOnFields() const { return mSearchOnFields; }
  // The maximal number of matches a run lists.
  uint32_t maxResults() const { return mMaxResults; }
  void setMaxResults(uint32_t maxResults);

  // ---- What the user does with the result rows (SearchTabResults.cpp)
  MatchesTable* matchesTable() const;
  // The selected rows of the current result view, ascending.
  QList<int> selectedResultRows() const;
  ResultSelection* resultSelection() const { return mResultSelection; }
  PreviewHandoff* previewHandoff() const { return mPreviewHandoff; }
  // The document preview of the tab's preview pane, made by the installer the preview library
  // sets (none without it). The tab owns it and releases it first when it goes.
  using PreviewInstaller = ResultPreview* (*)(SearchTab* tab);
  static void setPreviewInstaller(PreviewInstaller installer);
  ResultPreview* preview() const { return mPreview.get(); }
  // Shows or hides the preview pane (the toolbar's Preview item).
  void togglePreview();
  // The preview kind the preview reports (the toolbar shows it) and the toolbar's change of it
  // (Alt held: for the shown row only).
  void updatePreviewType(int32_t kind);
  int32_t previewType() const { return mPreviewType; }
  Q_INVOKABLE void changePreviewType(int kind);
  ResultSorter* resultSorter() const { return mSorter; }
  ResultActions* resultActions() const { return mResultActions; }
  // The toolbar's items that act on the selected results (the window asks these by name).
  Q_INVOKABLE void toolbarActionWithIdentifier(const QString& identifier);
  Q_INVOKABLE bool validateToolbarItemIdentifier(const QString& identifier) const;

  // ---- Life in a window (SearchTabLife.cpp)
  // The tab-bar identifier; null detaches the tab: no engine signal reaches it any more and
  // no progress poll is pending.
  void setTabModel(SearchTabModel* model);
  SearchTabModel* tabModel() const { return mModel; }
  // The name the window gave ("Tab 3"), shown until a search names the tab.
  void setDefaultTabName(const QString& name);
  // The query's name, else the default name, else "".
  QString getTabName() const;
  // The number of criterion rows (1 for the simple query field).
  int countCriteria() const;
  // Shows the combination of two tabs' results (0 and, 1 or, 2 and not, 3 xor) once the
  // sources are ready.
  void mergeTabs(SearchTab* a, SearchTab* b, uint32_t mergeOperator);
  // The tab now lives in another window (moved or merged): its status panel follows.
  void movedToWindow();

signals:
  void tabNameChanged(const QString& name);
  void countLineChanged(const QString& text);
  // What the selected results allow changed (the window revalidates its toolbar).
  void selectionFlagsChanged();

private:
  // The result views' gestures, selection, sorting and hand-off to the preview.
  void setupResultViews();
  void connectGestures(MatchesGestures* gestures);
  void connectResultSelection();
  void resultSelectionChanged();
  // The query row's search button, field choice and completion (made at wake).
  void setupSearchRun(QHBoxLayout* searchRow);
  void performSearchInNewTab();
  void collectQuerySuggestion();
  void collectMatchContent();
  void collectWordSuggestions();
  void showCompletions(QLineEdit* field);
  void displayNumberOfResults();
  // The excerpt-length estimate for the current view, and the excerpts asked with its rows.
  void updateExcerptRequests();
  void searchProgress();
  void searchFinished();
  uint32_t adjustSearchFieldMask(uint32_t mask) const;
  void addCriteria(QVSearchRef search, QStringList* attributes);

  QVSearchRef mSearch = nullptr;
  QLineEdit* mQueryField = nullptr;
  SearchSourceList* mSourceList = nullptr;
  QLabel* mResultCountField = nullptr;
  QProgressBar* mProgress = nullptr;
  QTableView* mResultTable = nullptr;
  SearchTabLayout* mLayoutManager = nullptr;
  MatchesModel* mMatches = nullptr;
  IndexStatus* mIndexStatus = nullptr;
  QTimer mProgressTimer;
  QTimer mWriteSettingsTimer;
  QString mCurrentTabName;
  QString mSearchString;
  QString mSearchFolder;
  SearchCounts mLastCounts;
  std::vector<CriterionRecord> mCriteria;
  std::vector<QuorvalSearchWord> mSearchWordList;
  bool mAnyCriterion = false;
  uint32_t mSearchOnFields = 255;
  uint32_t mMaxResults = 1000;
  bool mSearchTabStillVirgin = true;
  bool mSearchInProgress = false;
  bool mSearchDone = false;
  bool mShowsLaunching = false;
  bool mPendingSearch = false;
  // Life in a window
  SearchTabModel* mModel = nullptr;
  QString mDefaultTabName;
  bool mPerformMergeTabsWhenSearchSourcesReady = false;
  QPointer<SearchTab> mPerformMergeTabsTabA;
  QPointer<SearchTab> mPerformMergeTabsTabB;
  uint32_t mPerformMergeTabsOperator = 0;
  void performMergeTabs();
  // Search running
  QToolButton* mSearchButton = nullptr;
  QToolButton* mFieldChoiceButton = nullptr;
  bool mSearchButtonVisible = true;
  bool mLiveSearchWaiting = false;
  QStringList mFilterSpotlightAttributes;
  std::vector<ContentReceiver*> mContentReceivers;
  uint32_t mCurrentQuerySuggestionTag = 0;
  SuggestPopover* mSuggestPopover = nullptr;
  QString mSuggestPopoverBadWord, mSuggestPopoverBetterWord;
  uint32_t mAutocompleteCommandTag = 0;
  bool mAutocompletePendingButOutdated = false;
  bool mAutocompletePendingButCancelled = false;
  QStringList mAutocompleteSuggestions;
  QPointer<QLineEdit> mAutocompleteTextView;
  QCompleter* mCompleter = nullptr;
  bool mResultsAreRanked = true;
  bool mExcerptsCanBeRequested = true;
  bool mSpotlightAttributesCanBeRequested = false;
  int64_t mEstimatedExcerptsLengthInWords = 0;
  // Result rows
  ResultSorter* mSorter = nullptr;
  ResultSelection* mResultSelection = nullptr;
  PreviewHandoff* mPreviewHandoff = nullptr;
  ResultActions* mResultActions = nullptr;
  std::unique_ptr<ResultPreview> mPreview;
  int32_t mPreviewType = 0;
  QMetaObject::Connection mSelectionConnection;
};
