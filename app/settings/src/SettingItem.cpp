/*
 * A tree of setting nodes in which a parent owns its children and a child keeps a plain pointer
 * back. Insertion, removal and moves go through insertChild and takeChild, which keep the child
 * list and the back pointers in step.
 */
#include "settings/SettingItem.h"

#include <algorithm>

SettingItem::~SettingItem() {
  // The children are destroyed after this body has run; clearing the pointer first keeps them from
  // reaching a half-destroyed parent.
  for (auto& child : mChildren) child->mParent = nullptr;
}

SettingItem* SettingItem::newWithQVSourceRef(QVSourceRef source, int32_t tag, SettingItem* parent) {
  auto node = std::make_unique<SettingItem>(source, tag);
  // Without a parent the caller owns the returned node; with one, the parent does.
  if (!parent) return node.release();
  return parent->insertChild(parent->childCount(), std::move(node));
}

SettingItem* SettingItem::child(int position) const {
  if (position < 0 || position >= childCount()) return nullptr;
  return mChildren[size_t(position)].get();
}

int SettingItem::row() const {
  if (!mParent) return -1;
  for (int i = 0; i < mParent->childCount(); ++i)
    if (mParent->mChildren[size_t(i)].get() == this) return i;
  return -1;
}

SettingItem* SettingItem::insertChild(int position, std::unique_ptr<SettingItem> child) {
  position = std::clamp(position, 0, childCount());
  child->mParent = this;
  SettingItem* node = child.get();
  mChildren.insert(mChildren.begin() + position, std::move(child));
  return node;
}

std::unique_ptr<SettingItem> SettingItem::takeChild(int position) {
  if (position < 0 || position >= childCount()) return nullptr;
  std::unique_ptr<SettingItem> node = std::move(mChildren[size_t(position)]);
  mChildren.erase(mChildren.begin() + position);
  node->mParent = nullptr;
  return node;
}

void SettingItem::removeFromParent() {
  if (mParent) mParent->takeChild(row());  // frees this node
}

bool SettingItem::moveChild(int from, int to) {
  if (from < 0 || from >= childCount()) return false;
  // `to` is the place after the removal: moving 0 to 2 in A, B, C gives B, C, A.
  to = std::clamp(to, 0, childCount() - 1);
  if (from == to) return false;
  std::unique_ptr<SettingItem> node = takeChild(from);
  insertChild(to, std::move(node));
  return true;
}

SettingItem* SettingItem::findItemWithSearchSourceRef(QVSourceRef source) {
  if (mQVSearchSource == source) return this;
  for (auto& child : mChildren)
    if (SettingItem* found = child->findItemWithSearchSourceRef(source)) return found;
  return nullptr;
}
