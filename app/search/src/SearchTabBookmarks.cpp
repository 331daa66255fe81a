// SearchTab: a saved search applied to the tab, whether the tab is still unused, and the
// window becoming the active one.
#include <QAbstractItemView>
#include <QLineEdit>

#include "search/SearchBookmarks.h"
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
    const bool hasRows = !rows.empty();
    mTabSearch->setCriteria(std::move(rows), bookmark.any != 0);
    if (hasRows) {
      // The criteria hold the search; a query the user types into the field replaces them,
      // so that nothing unseen goes on narrowing what the field asks.
      connect(
          queryField(), &QLineEdit::textEdited, mTabSearch, [search = mTabSearch] { search->setCriteria({}, false); },
          Qt::SingleShotConnection);
    }
    if (!bookmark.queries.empty()) {
      const QVQuery& first = bookmark.queries.front();
      if (first.searchFields > 0) setSearchOnFields(first.searchFields);  // no mask finds nothing
      queryField()->setText(onlyBasic ? QString() : QString::fromStdString(first.searchString));
    }
    mTabSearch->setSearchFolder(QString::fromStdString(bookmark.searchFolder));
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
  const QAbstractItemView* view = mLayoutManager->currentResultTable();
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
