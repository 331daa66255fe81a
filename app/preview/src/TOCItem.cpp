/*
 * Builds a tree from a PDF outline and threads its entries into one flat list in reading order,
 * parents before their children. The unlabelled root owns the tree and stands before the first
 * entry. Page lookups walk the flat list, while hit counts climb the parents.
 */
#include "preview/TOCItem.h"

std::unique_ptr<TOCItem> TOCItem::tocItemWithPDFOutline(const PdfOutline& outline, uint32_t lastPage) {
  TOCItem* previous = nullptr;
  std::unique_ptr<TOCItem> root(new TOCItem(nullptr, nullptr, previous, lastPage));
  for (const PdfOutlineEntry& entry : outline)
    root->mChildren.emplace_back(new TOCItem(&entry, root.get(), previous, lastPage));
  return root;
}

TOCItem::TOCItem(const PdfOutlineEntry* entry, TOCItem* parent, TOCItem*& previousFlat, uint32_t lastPage)
    : mParent(parent) {
  // The root's next entry is the first one, but that entry has no previous one.
  if (previousFlat) {
    if (previousFlat->mParent) mPreviousFlat = previousFlat;
    previousFlat->mNextFlat = this;
  }
  // Passed by reference through the whole recursion, so the next entry made, child or sibling,
  // links to this one.
  previousFlat = this;
  if (!entry) return;
  mLabel = entry->label;
  mDestPage = entry->page >= 0 ? uint32_t(entry->page) : lastPage;
  mDestY = entry->page >= 0 ? entry->y : 0.0;
  for (const PdfOutlineEntry& child : entry->children)
    mChildren.emplace_back(new TOCItem(&child, this, previousFlat, lastPage));
}

bool TOCItem::isAfterForPage(uint32_t page, double y) const {
  // y grows down the page: an entry at y 200 is after a position at y 150.
  return mDestPage > page || (mDestPage == page && y < mDestY);
}

TOCItem* TOCItem::findTOCItemForPage(uint32_t page, double y) {
  TOCItem* item = mParent ? this : mNextFlat;
  while (item) {
    // With entries on pages 1, 4 and 9, a walk for page 5 stops at 9 and yields 4; a page before
    // the first entry yields the first.
    if (item->isAfterForPage(page, y)) return item->mPreviousFlat ? item->mPreviousFlat : item;
    if (!item->mNextFlat) return item;
    item = item->mNextFlat;
  }
  // Reached only from a root without entries.
  return nullptr;
}

TOCItem* TOCItem::lastDescendant() {
  TOCItem* item = this;
  while (!item->mChildren.empty()) item = item->mChildren.back().get();
  return item;
}

void TOCItem::resetHits() {
  mSelfHits = mDescendantsHits = 0;
  for (const auto& child : mChildren) child->resetHits();
}

void TOCItem::addHits(uint32_t count) {
  mSelfHits += count;
  for (TOCItem* ancestor = mParent; ancestor; ancestor = ancestor->mParent) ancestor->mDescendantsHits += count;
}
