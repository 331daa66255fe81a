// CategoryItem: one node of a categories section's tree: an engine category of a search
// (a root category for a section's root item, else a subcategory), or the "More…" item that
// stands for the children beyond the item's limit. Children are read from the engine on first
// use and owned by their parent; a section's root item lives as long as its section, keeping
// its limit over refreshes, which give it a new reference and unload its children. The
// references belong to the engine and are used only until the next refresh. Main thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "searchcenter/QVTypes.h"

class CategoryItem {
public:
  // What the engine says of a subcategory.
  struct Infos {
    QString key;
    int32_t count = 0;
    float relevance = 0;        // relative cumulated relevance, 0 to 1
    bool hasSubcategories = false;
    bool descend = false;       // the walks go into its subcategories only with this
    bool filtering = false;     // one of the search's filtering categories
    bool expanded = false;
    int32_t firstSecond = 0;    // a date bucket: [first, end) in seconds since 1970
    int32_t endSecond = 0;
  };

  // A node for `category` of `search` (null: a "More…" item). With a parent, the parent owns
  // the new item (it is appended to its children) and the limit is none; without, the caller
  // owns it and the limit is 5.
  CategoryItem(QVSearchRef search, QVCategoryRef category, CategoryItem* parent);
  ~CategoryItem();
  CategoryItem(const CategoryItem&) = delete;
  CategoryItem& operator=(const CategoryItem&) = delete;

  QVSearchRef searchRef() const { return mSearchRef; }
  QVCategoryRef categoryRef() const { return mCategoryRef; }
  // A refresh hands the root item the new reference of its category.
  void setCategoryRef(QVCategoryRef category) { mCategoryRef = category; }
  bool isMoreItem() const { return !mCategoryRef; }
  // The key (a root's, or the subcategory's), or "More…".
  const QString& name() const { return mName; }
  CategoryItem* parent() const { return mParent; }
  // The item whose hidden children a "More…" item stands for (null for any other item).
  CategoryItem* moreOwner() const { return mMoreOwner; }

  // How many children are listed and how many hide behind the "More…" item (0: none); reads
  // the children on first use. Only sorted subcategories of an item with a limit are cut:
  // a root lists 6 of 6, or 5 of 7 and "More…".
  void countChildren(uint32_t* listed, uint32_t* hidden);
  // A root always has children; a subcategory as the engine says; "More…" none.
  bool hasChildren() const;
  // Drops the children read (the limit and the "More…" item stay).
  void unloadChildren();
  bool childrenLoaded() const { return mChildrenLoaded; }
  size_t childCount() const { return mChildren.size(); }
  CategoryItem* childAt(size_t index) const { return index < mChildren.size() ? mChildren[index].get() : nullptr; }
  int indexOfChild(const CategoryItem* child) const;
  // The "More…" item, made when first needed (null until then).
  CategoryItem* moreItem() const { return mMoreItem.get(); }
  // The item itself or the first descendant (depth first) with that reference, else null.
  CategoryItem* findItemWithSearchSourceRef(QVCategoryRef category);

  int64_t childrenLimit() const { return mChildrenLimit; }
  // Picking "More…" lists ten times as many.
  void raiseChildrenLimit() { mChildrenLimit *= 10; }
  bool flexibleOperator() const { return mFlexibleOperator; }
  bool useOrOperator() const { return mUseOrOperator; }

  // The engine's record of this item's category (empty for "More…").
  Infos subcategoryInfos() const;
  static Infos subcategoryInfos(QVCategoryRef category);

private:
  QVSearchRef mSearchRef;
  QVCategoryRef mCategoryRef;
  QString mName;
  CategoryItem* mParent;
  CategoryItem* mMoreOwner = nullptr;
  std::vector<std::unique_ptr<CategoryItem>> mChildren;
  bool mChildrenLoaded = false;
  bool mSubcategoriesSorted = false;
  int64_t mChildrenLimit;
  std::unique_ptr<CategoryItem> mMoreItem;
  bool mFlexibleOperator = false;
  bool mUseOrOperator = false;
};
