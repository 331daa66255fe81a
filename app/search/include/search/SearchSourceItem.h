// SearchSourceItem: one node of a search tab's source tree over an engine source reference
// (null for the root). A node owns its children, kept in arrival order; a node made with a
// parent is appended to it. Its check state is 1 checked, 0 unchecked, -1 mixed. Plain values,
// no widgets; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "searchcenter/QVTypes.h"

class SearchSourceItem {
public:
  enum CheckState : int32_t { kUnchecked = 0, kChecked = 1, kMixed = -1 };

  // The node belongs to `parent` when one is given (the caller keeps the pointer only);
  // without a parent the caller owns it.
  SearchSourceItem(QVSourceRef source, SearchSourceItem* parent);
  ~SearchSourceItem();
  SearchSourceItem(const SearchSourceItem&) = delete;
  SearchSourceItem& operator=(const SearchSourceItem&) = delete;

  QVSourceRef source() const { return mQVSearchSource; }
  SearchSourceItem* parent() const { return mParent; }
  const std::vector<std::unique_ptr<SearchSourceItem>>& children() const { return mChildren; }
  int32_t checkState() const { return mCheckState; }
  void setCheckState(int32_t state) { mCheckState = state; }

  // Leaves the parent, which destroys this node and its subtree; nothing without a parent.
  void removeFromParent();
  // This node when it holds the source, else the first match depth-first among the
  // children in order, else null.
  SearchSourceItem* findItemWithSearchSourceRef(QVSourceRef source);

private:
  QVSourceRef mQVSearchSource;
  SearchSourceItem* mParent;
  std::vector<std::unique_ptr<SearchSourceItem>> mChildren;
  int32_t mCheckState = kUnchecked;
};
