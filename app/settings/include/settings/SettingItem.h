// SettingItem: one node of the index management window's outline: the invisible root (no
// source, tag 0), a server (tag 1) or an index (tag 2) with its engine source handle, which
// the node never frees. A node owns its children, in display order; the link to its parent
// does not own. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "searchcenter/QVTypes.h"

class SettingItem {
public:
  enum Tag : int32_t { kUnknown = 0, kServer = 1, kIndex = 2 };

  SettingItem(QVSourceRef source, int32_t tag) : mQVSearchSource(source), mTag(tag) {}
  ~SettingItem();
  SettingItem(const SettingItem&) = delete;
  SettingItem& operator=(const SettingItem&) = delete;

  // A new node appended to the parent's children; the parent owns it.
  static SettingItem* newWithQVSourceRef(QVSourceRef source, int32_t tag, SettingItem* parent);

  QVSourceRef source() const { return mQVSearchSource; }
  int32_t tag() const { return mTag; }
  void setTag(int32_t tag) { mTag = tag; }
  SettingItem* parent() const { return mParent; }
  int childCount() const { return int(mChildren.size()); }
  SettingItem* child(int position) const;
  // The node's position among its parent's children; -1 for the root.
  int row() const;

  // Inserts at `position` (clamped to the children's count); the node owns the child.
  SettingItem* insertChild(int position, std::unique_ptr<SettingItem> child);
  // The child at that position leaves the node; the caller owns it.
  std::unique_ptr<SettingItem> takeChild(int position);
  // The node leaves its parent and is freed with its children.
  void removeFromParent();
  // Moves the child at `from` so that it stands at `to` among the other children
  // (both clamped to the children); answers whether it moved.
  bool moveChild(int from, int to);

  // The node itself when it shows that source, else the first match of a depth-first search
  // of the children in order; null when none.
  SettingItem* findItemWithSearchSourceRef(QVSourceRef source);

private:
  QVSourceRef mQVSearchSource;
  SettingItem* mParent = nullptr;
  std::vector<std::unique_ptr<SettingItem>> mChildren;
  int32_t mTag;
};
