// SearchTab: a saved search applied to the tab, whether the tab is still unused, and the
// window becoming the active one.
#include <QAbstractItemView>
#include <QLineEdit>

#include "search/CriteriaStack.h"
#include "search/SearchBookmarks.h"
#include "search/SearchFolderPopup.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/TabSearch.h"
#include "searchcenter/QVSearchCenterEngine.h"

void SearchTab::setupWithBookmark(const QVBookmark& bookmark, bool sources, bool criteria, bool onlyBasic,
                                  bool categories, bool performSearchNow) {
  applyBookmark(bookmark, sources, criteria, onlyBasic, categories, performSearchNow, false);
}

void SearchTab::openBookmark(const QVBookmark& bookmark) {
  applyBookmark(bookmark, true, true, false, true, true, true);
}

void SearchTab::applyBookmark(const QVBookmark& bookmark, bool sources, bool criteria, bool onlyBasic, bool categories,
                              bool performSearchNow, bool everyQuery) {
  if (bookmark.kind != 1) return;  // a folder of bookmarks
  if (criteria) {
    // A template or a scripted search gives the field its first query only; a bookmark
    // reopened gives its whole search back, each query a criterion.
    std::vector<CriterionRecord> rows =
        everyQuery && !onlyBasic ? SearchBookmarks::criteriaOf(bookmark) : std::vector<CriterionRecord>();
    if (rows.size() == 1 && bookmark.queries.size() == 1) rows.clear();  // one query reads best in the field
    // The rows show the whole search; without rows the field shows the first query, and
    // nothing stays behind as hidden criteria that a query typed there would still run.
    mCriteria->setupWithRecords(rows, bookmark.any != 0);
    mTabSearch->query().setCriteria(rows, bookmark.any != 0);
    if (rows.empty() && !bookmark.queries.empty()) {
      const QVQuery& first = bookmark.queries.front();
      if (first.searchFields > 0) setSearchOnFields(first.searchFields);  // no mask finds nothing
      queryField()->setText(onlyBasic ? QString() : QString::fromStdString(first.searchString));
    }
    mTabSearch->query().setSearchFolder(QString::fromStdString(bookmark.searchFolder));
    mCriteria->searchFolderPopup()->setSearchFolder(mTabSearch->query().searchFolder());
  }
  if (categories && search()) QVSetFilteringCategoriesFromBookmark(search(), &bookmark);
  // Without its sources no search starts, whatever was asked.
  if (!sources) return;
  if (!bookmark.sources.empty()) {
    // The saved sources are checked as they appear (the others are unchecked now).
    std::vector<SearchSourceList::SavedSource> saved;
    for (const QVBookmark::Source& s : bookmark.sources) saved.push_back({s.indexNumber, s.kind, s.name});
    mSourceList->setAutoselectSearchSources(saved);
  }
  mPendingSearch = performSearchNow;
  if (!performSearchNow) return;
  mSearchTabStillVirgin = false;
  // A search asked for before the sources are ready runs once they are.
  if (mSourceList->checkedSources().empty() || mSourceList->launchingCount() > 0 ||
      !mSourceList->autoselectSearchSources().empty())
    return;
  mPendingSearch = false;
  performSearch();
}

bool SearchTab::isVirgin() const {
  const QAbstractItemView* view = mLayoutManager->resultStack()->currentResultTable();
  if (view && view->model() && view->model()->rowCount() > 0) return false;
  if (mPendingSearch) return false;
  return mSearchTabStillVirgin;
}

void SearchTab::windowDidBecomeKey() {
  QWidget* window = this->window();
  if (!window || !isVisible()) return;
  QWidget* focus = window->focusWidget();
  if (!focus || focus == window) queryField()->setFocus();
}
