// CategoriesTab: what the categories sidebar asks of its search tab: the engine search and
// how its results are ordered, the current result view, the result limit, a refinement of
// the search with its present filtering categories (no new query: the tab then shows the
// narrowed rows), and the sources/categories split sized again after a refresh. Main
// thread only.
#pragma once

#include <cstdint>

#include "searchcenter/QVTypes.h"

class QAbstractItemView;

class CategoriesTab {
public:
  virtual ~CategoriesTab() = default;
  virtual QVSearchRef getSearchRef() const = 0;
  virtual uint32_t getSortCriterion() const = 0;
  virtual bool getSortDescending() const = 0;
  virtual uint32_t getActiveDateKind() const = 0;
  virtual QAbstractItemView* getResultTable() const = 0;
  // 0: no limit.
  virtual uint32_t getMaxResults() const = 0;
  // Runs the search again when the limit changed.
  virtual void setMaxResults(uint32_t maxResults) = 0;
  // Recomputes the results and categories of the same search with its filtering categories.
  virtual void refineSearch() = 0;
  virtual void smartSourcesCategoriesSplitViewAdjust() = 0;
};
