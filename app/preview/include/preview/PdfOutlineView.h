// PdfOutlineView: a PDF's outline beside the document, with the number of hits under each
// entry (its own and its descendants'), the entry of the current hit or of the page in sight
// in bold. Choosing an entry asks to show its destination. Hidden while the document has no
// outline. Hits arrive in document order: the entry of a hit is sought from the entry of the
// hit before it. Owned by its parent widget; main thread only.
#pragma once

#include <QHash>
#include <QTreeWidget>
#include <memory>

#include "preview/PdfOutline.h"
#include "preview/TOCItem.h"

class PdfOutlineView : public QTreeWidget {
  Q_OBJECT
public:
  explicit PdfOutlineView(QWidget* parent = nullptr);
  ~PdfOutlineView() override;

  // A new document's outline (null: none; the view hides).
  void setOutline(const PdfOutline* outline, int pageCount);
  TOCItem* root() const { return mRoot.get(); }

  void resetHits();
  // One hit at `point` (page points from the top left) of `page`.
  void addHit(uint32_t page, const QPointF& point);
  // Shows the counts (after a batch of hits).
  void reloadCounts();
  // Marks the entry in force at `y` of `page`; `strict` (a hit made current) also scrolls the
  // list to it.
  void highlightEntryForPage(uint32_t page, double y, bool strict);
  void clearHighlightedEntry();
  TOCItem* highlightedEntry() const { return mHighlighted; }
  // The row of `entry` (null for the root or an entry of another outline).
  QTreeWidgetItem* rowOf(TOCItem* entry) const { return mRows.value(entry); }

signals:
  // The user chose an entry: show `page` at `y` points from its top.
  void destinationChosen(int page, double y);
  // The selected entry changed (null: none is selected).
  void selectedEntryChanged(TOCItem* entry);

private:
  void addRows(TOCItem* entry, QTreeWidgetItem* parentRow);
  void setBold(TOCItem* entry, bool bold);

  std::unique_ptr<TOCItem> mRoot;
  QHash<TOCItem*, QTreeWidgetItem*> mRows;
  QHash<QTreeWidgetItem*, TOCItem*> mEntries;
  TOCItem* mLastHitEntry = nullptr;
  TOCItem* mHighlighted = nullptr;
};
