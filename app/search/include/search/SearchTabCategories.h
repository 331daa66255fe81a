// SearchTabCategories: a search tab's categories sidebar in its tab: it answers the sidebar's
// questions from the tab (its search, its order, its result view and limit), refreshes the
// sidebar when a run starts and when it ends, and places the sidebar under the source list.
// Owned by the tab. Main thread only.
#pragma once

#include <QObject>

#include "search/CategoriesTab.h"

class CategoriesController;
class SearchTab;

class SearchTabCategories : public QObject, public CategoriesTab {
  Q_OBJECT
public:
  explicit SearchTabCategories(SearchTab* tab);
  ~SearchTabCategories() override;
  CategoriesController* controller() const { return mController; }

  QVSearchRef getSearchRef() const override;
  uint32_t getSortCriterion() const override;
  bool getSortDescending() const override;
  uint32_t getActiveDateKind() const override;
  QAbstractItemView* getResultTable() const override;
  uint32_t getMaxResults() const override;
  void setMaxResults(uint32_t maxResults) override;
  void refineSearch() override;
  void smartSourcesCategoriesSplitViewAdjust() override;

private:
  SearchTab* mTab;
  CategoriesController* mController;
};
