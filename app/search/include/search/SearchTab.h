// SearchTab: one tab of a search window. It owns one engine search for its whole life
// (made when the tab wakes, released when it is destroyed); every run aborts it, resets it
// and builds it again (sources, query string, search folder) before starting it. Engine
// signals come back through SearchTabControllerNotifier. Main thread only.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include "search/SearchCountText.h"
#include "searchcenter/QVTypes.h"
#include "shell/ShellWindows.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class MatchesModel;
class SearchSourceList;

class SearchTab : public QWidget, public SearchTabController {
  Q_OBJECT
public:
  explicit SearchTab(QWidget* parent = nullptr);
  ~SearchTab() override;

  // SearchTabController
  bool isVirgin() const override { return mSearchTabStillVirgin; }
  void setupWithBookmark(const QVBookmark& bookmark, bool sources, bool criteria, bool onlyBasic,
                         bool categories, bool performSearch) override;

  // Runs the query of the simple query field over the checked sources.
  void performSearch();
  // Rebuilds `search` from the tab; answers whether at least one source was added.
  bool setupSearch(QVSearchRef search, bool usingSearchString);
  // One engine signal for this tab's search / its source registration (main thread).
  void searchNotificationCallback();
  void sourceNotificationCallback();
  void abortSearchProgress();

  QVSearchRef search() const { return mSearch; }
  QLineEdit* queryField() const { return mQueryField; }
  SearchSourceList* sourceList() const { return mSourceList; }
  QLabel* resultCountField() const { return mResultCountField; }
  QTableView* resultTable() const { return mResultTable; }
  MatchesModel* matches() const { return mMatches; }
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

  QVSearchRef mSearch = nullptr;
  QLineEdit* mQueryField = nullptr;
  SearchSourceList* mSourceList = nullptr;
  QLabel* mResultCountField = nullptr;
  QProgressBar* mProgress = nullptr;
  QTableView* mResultTable = nullptr;
  MatchesModel* mMatches = nullptr;
  QTimer mProgressTimer;
  QTimer mWriteSettingsTimer;
  QString mCurrentTabName;
  QString mSearchString;
  QString mSearchFolder;
  SearchCounts mLastCounts;
  uint32_t mSearchOnFields = 255;
  uint32_t mMaxResults = 1000;
  bool mSearchTabStillVirgin = true;
  bool mSearchInProgress = false;
  bool mSearchDone = false;
};
