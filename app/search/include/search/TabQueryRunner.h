// TabQueryRunner: when and how a search tab runs its query: Return and the search button
// (Ctrl held: into a new tab), search as you type (one run at a time, the next once it is
// done), the field choice, word completion (one request in flight), the typo fix, a saved
// search applied to the tab, and a search asked for before the sources are ready, run once
// they are. It reads the tab's query row, criterion rows and sources and runs the tab's
// TabSearch. Owned by its tab; main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include "search/CriterionRecord.h"
#include "searchcenter/QVTypes.h"

class QLineEdit;
class SearchTab;

class TabQueryRunner : public QObject {
  Q_OBJECT
public:
  // Connects itself to the tab's query row, criterion rows and search (all made before it).
  explicit TabQueryRunner(SearchTab* tab);

  // Runs the tab's query (the simple query field, or the criteria when there are some) over
  // the checked sources.
  void performSearch();
  // The same from a control: with Ctrl held the query runs in a new, unselected tab.
  void performSearchFromUser();
  // Shows these criterion rows (none: the query field) limited to that folder.
  void takeCriteria(const std::vector<CriterionRecord>& rows, bool any, const QString& searchFolder);
  // The field choice of the simple query; a change made by the user runs the query again
  // when it runs as it is typed.
  void setSearchOnFields(uint32_t mask);
  void changeSearchOnFields(uint32_t mask);
  // Word completion of a query field from the index's words: asked for at every change of its
  // text (typing or deleting) and with F5; one request in flight at a time.
  void startAutoComplete(QLineEdit* field);

  // Applies a saved search (see SearchTabController::setupWithBookmark); with `everyQuery`
  // each query of a criteria search becomes a criterion row.
  void applyBookmark(const QVBookmark& bookmark, bool sources, bool criteria, bool onlyBasic, bool categories,
                     bool performSearch, bool everyQuery);
  // Runs a bookmark as it was saved, once its sources are ready. Typing a new query into the
  // field drops its criteria.
  void openBookmark(const QVBookmark& bookmark);
  // The sources are ready: a search asked for before runs now.
  void sourcesReady();
  // No search run or asked for yet; a merge of two tabs counts as a search.
  bool stillVirgin() const { return mStillVirgin && !mPendingSearch; }
  void markUsed() { mStillVirgin = false; }

private:
  void connectQueryRow();
  void connectCriteria();
  // The criterion rows as the search will run them.
  void syncCriteria();
  void liveSearch();
  void performSearchInNewTab();
  void suggestFix();

  SearchTab* mTab;
  bool mStillVirgin = true;
  bool mPendingSearch = false;
  bool mLiveSearchWaiting = false;
  QString mSuggestBadWord, mSuggestBetterWord;
  QPointer<QLineEdit> mAutocompleteTextView;
};
