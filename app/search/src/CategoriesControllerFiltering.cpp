// CategoriesController: selections, openings, the operator and the locations browser turned
// into the search's filtering categories and refinements.
#include <QAbstractItemView>
#include <QColumnView>
#include <algorithm>

#include "search/CategoriesController.h"
#include "search/CategoriesTab.h"
#include "search/CategoryTable.h"
#include "search/CategoryTreeModel.h"
#include "search/SearchEngineCalls.h"
#include "searchcenter/QVSearchCenterEngine.h"

// Runs the search again with the filters as they are now, then refreshes the sections from its
// result. The counter is raised because the refresh sets selections, which would otherwise start
// another refine.
void CategoriesController::refine() {
  mTab->refineSearch();
  ++mDisableNotifyOnSelectionChange;
  updateCategories();
  --mDisableNotifyOnSelectionChange;
}

void CategoriesController::clearResultSelection() {
  if (QAbstractItemView* results = mTab->getResultTable()) results->clearSelection();
}

// Turns a table's selection into filters: selected rows are added, filtering rows no longer
// selected are removed, and one refine covers both. If A filters and the user picks B alone, B is
// added and A removed.
void CategoriesController::outlineSelectionChanged(CategoryTable* table) {
  if (mDelayNotifyOnSelectionChange > 0) {
    // Puts the change off instead of dropping it: the call is posted again until the counter is
    // back at 0. The controller is the timer's context, so the call dies with it.
    QTimer::singleShot(0, this, [this, table] { outlineSelectionChanged(table); });
    return;
  }
  if (mDisableNotifyOnSelectionChange > 0) return;
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  for (size_t i = 0; i < mRootCats.size(); ++i) {
    RootCat& record = mRootCats[i];
    if (record.table != table) continue;
    QModelIndexList rows = table->selectionModel()->selectedRows();
    // selectedRows() promises no order; the sort makes the filters go in from top to bottom.
    std::sort(rows.begin(), rows.end(), [table](const QModelIndex& a, const QModelIndex& b) {
      return table->visualRect(a).top() < table->visualRect(b).top();
    });
    std::vector<CategoryItem*> items;
    for (const QModelIndex& row : rows) items.push_back(record.model->itemAt(row));
    bool changed = false;
    for (CategoryItem* item : items) {
      if (!item->isMoreItem()) {
        // The call stands before the || so that it runs for each row, even once changed is true.
        changed = calls.searchAddFilteringCategory(item->searchRef(), item->categoryRef()) || changed;
        continue;
      }
      // "More…" lists ten times as many and filters nothing.
      record.rootItem->raiseChildrenLimit();
      ++mDisableNotifyOnSelectionChange;
      record.model->reload();
      --mDisableNotifyOnSelectionChange;
      adjustTableHeight(int(i));
    }
    // Called first for the same reason: the removals must happen even when an addition has already
    // changed something.
    if (processDeselectedCategories(record.rootItem.get(), table) || changed) {
      refine();
      break;  // the refresh rebuilt the records
    }
    // A "More…" pick alone: the filtering rows shown again.
    uint8_t expanded = 0, flexible = 0, useOr = 0;
    QVGetCategoryInfos(record.rootItem->categoryRef(), nullptr, &expanded, nullptr, &flexible, &useOr);
    if (std::any_of(items.begin(), items.end(), [](CategoryItem* item) { return item->isMoreItem(); }))
      refreshTable(record, int(i), expanded, flexible, useOr);
  }
  clearResultSelection();
}

// Tells whether the row is both on show and selected. An item without a row in the model counts as
// not selected, and so does one inside a closed parent, which the selection model alone could
// still report.
bool CategoriesController::rowShownAndSelected(CategoryTable* table, CategoryTreeModel* model,
                                               CategoryItem* item) const {
  const QModelIndex row = model->indexOfItem(item);
  if (!row.isValid()) return false;
  for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
    if (!table->isExpanded(up)) return false;  // a closed row's children have no rows
  return table->selectionModel()->isRowSelected(row.row(), row.parent());
}

// Removes from the engine's filters each loaded child that filters but is not shown and selected,
// then does the same inside every child. Children not loaded are left alone, so their filters
// stay.
bool CategoriesController::processDeselectedCategories(CategoryItem* item, CategoryTable* table) {
  if (!item->childrenLoaded() || item->childCount() == 0) return false;
  CategoryTreeModel* model = nullptr;
  for (const RootCat& record : mRootCats)
    if (record.table == table) model = record.model;
  if (!model) return false;
  bool changed = false;
  for (size_t c = 0; c < item->childCount(); ++c) {
    CategoryItem* child = item->childAt(c);
    if (child->subcategoryInfos().filtering && !rowShownAndSelected(table, model, child))
      changed = SearchEngineCalls::shared().searchRemoveFilteringCategory(child->searchRef(), child->categoryRef()) ||
                changed;
    changed = processDeselectedCategories(child, table) || changed;
  }
  return changed;
}

void CategoriesController::outlineItemExpanded(CategoryTable* table, const QModelIndex& index, bool expanded) {
  if (mDisableNotifyOnExpandCollapse > 0) return;
  for (size_t i = 0; i < mRootCats.size(); ++i) {
    RootCat& record = mRootCats[i];
    if (record.table != table) continue;
    CategoryItem* item = record.model->itemAt(index);
    if (!item->isMoreItem()) QVSetCategoryExpanded(item->categoryRef(), expanded);
    adjustTableHeight(int(i));
  }
  // The rows inside a closed row are no longer selected: their filters go (once the engine
  // knows the row is closed, so that the refresh does not open it again).
  if (!expanded) table->deselectInside(index);
}

// The engine is told the new state even during a refresh; only the refine is held back, since it
// would start a refresh within the refresh.
void CategoriesController::toggleExpanded(RootCatView* section) {
  const int index = indexOfRecord(section);
  if (index < 0) return;
  QVSetCategoryExpanded(mRootCats[size_t(index)].rootItem->categoryRef(), section->expanded());
  // A refresh opens and closes sections as the engine says: it refines nothing more.
  if (mDisableNotifyOnExpandCollapse > 0) return;
  refine();
}

// Flips the operator as the engine has it, not as the button shows it; the refresh in refine()
// then updates the button.
void CategoriesController::toggleOperator(RootCatView* section) {
  const int index = indexOfRecord(section);
  if (index < 0) return;
  QVCategoryRef root = mRootCats[size_t(index)].rootItem->categoryRef();
  uint8_t useOr = 0;
  QVGetCategoryInfos(root, nullptr, nullptr, nullptr, nullptr, &useOr);
  QVSetCategoryUseOrOperator(root, !useOr);
  refine();
}

// Replaces the location filters as a whole: all are removed, then the selected rows are added.
// Picking B alone while A filters leaves only B.
void CategoriesController::locationsBrowserAction(const QModelIndex& clicked) {
  if (mDisableNotifyOnSelectionChange > 0) return;
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  for (size_t i = 0; i < mRootCats.size() && mLocationModel; ++i) {
    RootCat& record = mRootCats[i];
    if (record.sectionView->contentView() != mLocationBrowserView) continue;
    bool changed = false;
    CategoryItem* clickedItem = clicked.isValid() ? mLocationModel->itemAt(clicked) : nullptr;
    // A click on a filtering location turns the locations off.
    if (clickedItem && !clickedItem->isMoreItem() && clickedItem->subcategoryInfos().filtering) {
      // Set by hand, as the removal below reports nothing and no selected row is left to add.
      changed = true;
      mLocationBrowser->selectionModel()->clearSelection();
    }
    // Must come before the loop, or it would remove the filters just added.
    unselectAllSubcategories(record.rootItem->categoryRef());
    bool more = false;
    for (const QModelIndex& selected : mLocationBrowser->selectionModel()->selectedIndexes()) {
      CategoryItem* item = mLocationModel->itemAt(selected);
      if (item->isMoreItem()) {
        record.rootItem->raiseChildrenLimit();
        more = true;
        continue;
      }
      changed = calls.searchAddFilteringCategory(item->searchRef(), item->categoryRef()) || changed;
    }
    if (more && !changed) {
      selectFilteringLocations(record);
      adjustLocationViewHeight();
    }
    if (changed) {
      refine();
      break;
    }
  }
  clearResultSelection();
}

// Asks the engine directly, so no items are made for the tree, and stops at the first filter
// found. It goes down only where the descend flag is set.
bool CategoriesController::hasSomeSelectedSubcategories(QVCategoryRef category) {
  const int32_t n = QVCountSubCategories(category, nullptr);
  for (int32_t i = 0; i < n; ++i) {
    const CategoryItem::Infos infos = CategoryItem::subcategoryInfos(QVGetSubcategory(category, i));
    if (infos.filtering) return true;
    if (infos.hasSubcategories && infos.descend && hasSomeSelectedSubcategories(QVGetSubcategory(category, i)))
      return true;
  }
  return false;
}

// Removes the filters at each level the descend flag opens, below filtering categories too. It
// does not refine; that is left to the caller.
void CategoriesController::unselectAllSubcategories(QVCategoryRef category) {
  QVSearchRef search = mTab->getSearchRef();
  const int32_t n = QVCountSubCategories(category, nullptr);
  for (int32_t i = 0; i < n; ++i) {
    QVCategoryRef sub = QVGetSubcategory(category, i);
    const CategoryItem::Infos infos = CategoryItem::subcategoryInfos(sub);
    if (infos.filtering) SearchEngineCalls::shared().searchRemoveFilteringCategory(search, sub);
    if (infos.hasSubcategories && infos.descend) unselectAllSubcategories(sub);
  }
}
