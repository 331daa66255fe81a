// RootCat: one category section of the sidebar: its root item (owned), its section view
// (owned by the stack that shows it) and, when the section shows an outline, the outline
// and its model (owned by the section view). Main thread only.
#pragma once

#include <memory>

#include "search/CategoryItem.h"

class CategoryTable;
class CategoryTreeModel;
class RootCatView;

struct RootCat {
  std::unique_ptr<CategoryItem> rootItem;
  RootCatView* sectionView = nullptr;
  CategoryTable* table = nullptr;
  CategoryTreeModel* model = nullptr;
};
