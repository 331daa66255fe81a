// TOCItem: one entry of a PDF's outline (its table of contents) with the hits counted under
// it. The tree is built once from the document's outline; its entries are also chained in
// reading order (an entry, its children depth first, then its next sibling), so that the
// entry in force at a place of the document is found by walking forward from any entry known
// to lie at or before that place. Places are a page index and a height on the page in points
// from the page's top, as the viewer measures them.
//
// The root stands for the outline itself (no destination); it owns its children, the parent
// and chain links do not own. Not safe for concurrent use; main thread only.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "preview/PdfOutline.h"

class TOCItem {
public:
  // The whole tree of `outline`; an entry that points nowhere lies on page `lastPage`, at its
  // top, so that it never takes the place of the entries before it. The caller owns the root.
  static std::unique_ptr<TOCItem> tocItemWithPDFOutline(const PdfOutline& outline, uint32_t lastPage);

  const QString& label() const { return mLabel; }
  const std::vector<std::unique_ptr<TOCItem>>& children() const { return mChildren; }
  TOCItem* parent() const { return mParent; }
  TOCItem* previousFlat() const { return mPreviousFlat; }
  TOCItem* nextFlat() const { return mNextFlat; }
  uint32_t destinationPage() const { return mDestPage; }
  double destinationY() const { return mDestY; }

  // Whether this entry's destination lies after the place (`y` points from the page's top).
  bool isAfterForPage(uint32_t page, double y) const;
  // The entry in force at the place: the last one, from this entry on in reading order,
  // whose destination is not after it; the first entry for a place before every
  // destination; null from a root without entries.
  TOCItem* findTOCItemForPage(uint32_t page, double y);
  // The last entry in reading order within this entry's subtree (itself without children).
  TOCItem* lastDescendant();

  // Both counters zero, here and in the whole subtree.
  void resetHits();
  // `count` more hits for this entry, and for the descendant counts of all its ancestors.
  void addHits(uint32_t count);
  uint32_t selfHits() const { return mSelfHits; }
  uint32_t descendantsHits() const { return mDescendantsHits; }
  // The number shown beside the entry.
  uint32_t totalHits() const { return mSelfHits + mDescendantsHits; }

private:
  TOCItem(const PdfOutlineEntry* entry, TOCItem* parent, TOCItem*& previousFlat, uint32_t lastPage);

  TOCItem* mParent = nullptr;
  TOCItem* mPreviousFlat = nullptr;
  TOCItem* mNextFlat = nullptr;
  std::vector<std::unique_ptr<TOCItem>> mChildren;
  QString mLabel;
  uint32_t mDestPage = 0;
  double mDestY = 0;
  uint32_t mSelfHits = 0;
  uint32_t mDescendantsHits = 0;
};
