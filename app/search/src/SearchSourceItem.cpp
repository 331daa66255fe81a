/*
 * Keeps the search sources as a tree in which a parent owns its children: the constructor hands a
 * new item to its parent, so callers must not delete it.
 */
#include "search/SearchSourceItem.h"

#include <algorithm>

SearchSourceItem::SearchSourceItem(QVSourceRef source, SearchSourceItem* parent)
    : mQVSearchSource(source), mParent(parent) {
  if (mParent) mParent->mChildren.emplace_back(this);
}

SearchSourceItem::~SearchSourceItem() {
  // The children go first, each from its own list entry.
  for (auto& child : mChildren) child->mParent = nullptr;
  mChildren.clear();
}

void SearchSourceItem::removeFromParent() {
  SearchSourceItem* parent = mParent;
  if (!parent) return;
  auto& siblings = parent->mChildren;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
  if (it == siblings.end()) return;
  // Taking the item out of the list first keeps the list valid while self, at the end of this
  // function, deletes the item and its subtree. Callers must not use it afterwards.
  std::unique_ptr<SearchSourceItem> self = std::move(*it);
  siblings.erase(it);
  mParent = nullptr;
}

SearchSourceItem* SearchSourceItem::findItemWithSearchSourceRef(QVSourceRef source) {
  if (mQVSearchSource == source) return this;
  for (auto& child : mChildren)
    if (SearchSourceItem* found = child->findItemWithSearchSourceRef(source)) return found;
  return nullptr;
}
