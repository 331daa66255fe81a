/*
 * Mirrors the engine's category tree as items built lazily: an item makes its children the first
 * time they are counted and owns them until they are unloaded. Counts, filter state and dates are
 * not stored but read from the engine at each call. A long sorted list can be cut short, with one
 * extra item standing for the rest.
 */
#include "search/CategoryItem.h"

#include <QCoreApplication>
#include <algorithm>

#include "searchcenter/QVSearchCenterEngine.h"

CategoryItem::CategoryItem(QVSearchRef search, QVCategoryRef category, CategoryItem* parent)
    : mSearchRef(search), mCategoryRef(category), mParent(parent), mChildrenLimit(parent ? -1 : 5) {
  if (category) {
    const char* key = nullptr;
    uint8_t flexible = 0, useOr = 0;
    QVGetCategoryInfos(category, &key, nullptr, nullptr, &flexible, &useOr);
    mName = QString::fromUtf8(key ? key : "");
    mFlexibleOperator = flexible;
    mUseOrOperator = useOr;
  } else {
    mName = QCoreApplication::translate("CategoriesController", "More…");
  }
  // The parent takes ownership of the new item here, so an item with a parent must be made with
  // new and not deleted by its maker.
  if (parent) parent->mChildren.emplace_back(this);
}

CategoryItem::~CategoryItem() = default;

void CategoryItem::countChildren(uint32_t* listed, uint32_t* hidden) {
  if (listed) *listed = 0;
  if (hidden) *hidden = 0;
  if (!mCategoryRef) return;
  if (!mChildrenLoaded) {
    uint8_t sorted = 0;
    const int32_t n = QVCountSubCategories(mCategoryRef, &sorted);
    mSubcategoriesSorted = sorted;
    for (int32_t i = 0; i < n; ++i) new CategoryItem(mSearchRef, QVGetSubcategory(mCategoryRef, i), this);
    mChildrenLoaded = true;
  }
  const int64_t count = int64_t(mChildren.size());
  // One child over the limit is still listed, as the extra row would take its place anyway. With a
  // limit of 5, 6 children give 6 listed and 0 hidden; 7 give 5 and 2.
  if (mChildrenLimit >= 1 && mSubcategoriesSorted && count > mChildrenLimit + 1) {
    if (!mMoreItem) {
      // No parent is passed, or the item would be added to mChildren and counted as a real child.
      mMoreItem = std::make_unique<CategoryItem>(mSearchRef, nullptr, nullptr);
      mMoreItem->mMoreOwner = this;
    }
    if (listed) *listed = uint32_t(mChildrenLimit);
    if (hidden) *hidden = uint32_t(count - mChildrenLimit);
    return;
  }
  if (listed) *listed = uint32_t(count);
}

bool CategoryItem::hasChildren() const {
  if (!mCategoryRef) return false;
  if (!mParent) return true;
  return subcategoryInfos().hasSubcategories;
}

// Destroys the child items, so pointers to them must no longer be used; the next countChildren
// builds them anew.
void CategoryItem::unloadChildren() {
  mChildren.clear();
  mChildrenLoaded = false;
}

int CategoryItem::indexOfChild(const CategoryItem* child) const {
  const auto it = std::find_if(mChildren.begin(), mChildren.end(), [child](const auto& c) { return c.get() == child; });
  return it == mChildren.end() ? -1 : int(it - mChildren.begin());
}

// Searches only the children already loaded; a category in a branch not yet loaded yields null.
CategoryItem* CategoryItem::findItemWithSearchSourceRef(QVCategoryRef category) {
  if (mCategoryRef == category) return this;
  for (const auto& child : mChildren)
    if (CategoryItem* found = child->findItemWithSearchSourceRef(category)) return found;
  return nullptr;
}

CategoryItem::Infos CategoryItem::subcategoryInfos() const { return subcategoryInfos(mCategoryRef); }

CategoryItem::Infos CategoryItem::subcategoryInfos(QVCategoryRef category) {
  Infos infos;
  if (!category) return infos;
  const char* key = nullptr;
  uint8_t sub = 0, descend = 0, filtering = 0, expanded = 0;
  QVGetSubcategoryInfos(category, &key, &infos.count, nullptr, &infos.relevance, nullptr, &sub, &descend, &filtering,
                        &expanded, &infos.firstSecond, &infos.endSecond);
  infos.key = QString::fromUtf8(key ? key : "");
  infos.hasSubcategories = sub;
  infos.descend = descend;
  infos.filtering = filtering;
  infos.expanded = expanded;
  return infos;
}
