// SearchTab: one tab of a search window. It owns one engine search for its whole life
// (made when the tab wakes, released when it is destroyed); every run aborts it, resets it
// and builds it again (sources, query string, search folder) before starting it. Engine
// signals come back through SearchTabControllerNotifier. Main thread only.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "search/CriterionRecord.h"

#include "search/SearchCountText.h"
#include "searchcenter/QVTypes.h"
#include "shell/ShellWindows.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class IndexStatus;
class MatchesModel;
class SearchSourceList;
class SearchTabLayout;
class QAbstractItemView;

class SearchTab : public QWidget, public SearchTabController {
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
  // The criteria of the tab (empty: the simple query field) and "any" rather than "all".
  void setCriteria(std::vector<CriterionRecord> criteria, bool any);
  // The highlight string of the current query and its parsed words.
  void buildSearchString();
  QString searchString() const { return mSearchString; }
  const std::vector<QuorvalSearchWord>& searchWordList() const { return mSearchWordList; }
  // The alert of a filter's regular expression that failed to compile.
  void delayedError(const QString& title, const QString& details, const QString& button);
  // Rebuilds `search` from the tab; answers whether at least one source was added.
  bool setupSearch(QVSearchRef search, bool usingSearchString);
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
  uint32_t searchOnFields() const { return mSearchOnFields; }
  // The maximal number of matches a run lists.
  uint32_t maxResults() const { return mMaxResults; }
  void setMaxResults(uint32_t maxResults);

signals:
  void tabNameChanged(const QString& name);
  void countLineChanged(const QString& text);

private:
  void displayNumberOfResults();
  void searchProgress();
  void searchFinished();
  uint32_t adjustSearchFieldMask(uint32_t mask) const;
  void addCriteria(QVSearchRef search);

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
};
