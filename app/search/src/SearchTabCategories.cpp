/*
 * Connects the categories sidebar with its tab. It places the controller's view in the layout and
 * answers the controller's questions about search, sort order and result limit from the tab's
 * current parts, keeping no copies. Changes made in the sidebar go back as a new search or as a
 * refinement of the present one.
 */
#include "search/SearchTabCategories.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "search/CategoriesController.h"
#include "search/ResultSorter.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/TabSearch.h"

SearchTabCategories::SearchTabCategories(SearchTab* tab) : QObject(tab), mTab(tab) {
  mController = new CategoriesController(this, this);
  QWidget* place = mTab->layoutManager()->categoriesScrollView();
  auto* layout = new QVBoxLayout(place);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mController->sidebarView());
  TabSearch* search = mTab->tabSearch();
  // Updated at the start as well as at the end, so the sidebar does not wait for the finish to
  // follow a new search.
  connect(search, &TabSearch::searchStarted, mController, &CategoriesController::updateCategories);
  connect(search, &TabSearch::searchFinished, mController, &CategoriesController::updateCategories);
}

// The controller is a child object and is deleted after this body, so it is closed while this
// object can still answer it.
SearchTabCategories::~SearchTabCategories() { mController->close(); }

QVSearchRef SearchTabCategories::getSearchRef() const { return mTab->search(); }

uint32_t SearchTabCategories::getSortCriterion() const {
  // The tab clears its result views early in its teardown; 0 is the answer from then on.
  return mTab->resultViews() ? mTab->resultViews()->resultSorter()->sortCriterion() : 0;
}

bool SearchTabCategories::getSortDescending() const {
  return mTab->resultViews() && mTab->resultViews()->resultSorter()->sortDescending();
}

uint32_t SearchTabCategories::getActiveDateKind() const {
  return mTab->resultViews() ? mTab->resultViews()->resultSorter()->activeDateKind() : 0;
}

QAbstractItemView* SearchTabCategories::getResultTable() const { return mTab->layoutManager()->resultStack()->currentResultTable(); }

uint32_t SearchTabCategories::getMaxResults() const { return mTab->tabSearch()->maxResults(); }

void SearchTabCategories::setMaxResults(uint32_t maxResults) {
  // An unchanged limit must not trigger another search.
  if (maxResults == mTab->tabSearch()->maxResults()) return;
  // Stored before the search starts, so that search already runs with the new limit.
  mTab->tabSearch()->setMaxResults(maxResults);
  mTab->performSearch();
}

void SearchTabCategories::refineSearch() {
  // Passes the sort order in force now, so the refined results keep the order the user sees.
  mTab->tabSearch()->refine(getSortCriterion(), getSortDescending(), getActiveDateKind());
}

void SearchTabCategories::smartSourcesCategoriesSplitViewAdjust() {
  mTab->layoutManager()->smartSourcesCategoriesSplitViewAdjust(false, mController->getPaneHeight());
}
