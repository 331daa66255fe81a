/*
 * Shows a PDF outline as a tree with a hit count beside the entries, and reports the destination
 * of a row the user picks. The entries form a tree of their own under mRoot, and mRows and
 * mEntries link them to the rows in both directions. Counting runs as resetHits, then addHit for
 * the hits, then reloadCounts, because addHit leaves the shown texts as they are.
 */
#include "preview/PdfOutlineView.h"

#include <QCoreApplication>
#include <QHeaderView>

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }
enum Column { kLabel, kHits };
}  // namespace

PdfOutlineView::PdfOutlineView(QWidget* parent) : QTreeWidget(parent) {
  setAccessibleName(Tr("Outline"));
  setColumnCount(2);
  setHeaderLabels({Tr("Contents"), Tr("Hits")});
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(kLabel, QHeaderView::Stretch);
  header()->setSectionResizeMode(kHits, QHeaderView::ResizeToContents);
  setUniformRowHeights(true);
  hide();
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* row) {
    if (TOCItem* entry = mEntries.value(row))
      emit destinationChosen(int(entry->destinationPage()), entry->destinationY());
  });
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
    const QList<QTreeWidgetItem*> rows = selectedItems();
    // An emptied selection is reported as a null entry, so receivers must accept null.
    emit selectedEntryChanged(rows.isEmpty() ? nullptr : mEntries.value(rows.first()));
  });
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) {
    if (TOCItem* entry = mEntries.value(row))
      emit destinationChosen(int(entry->destinationPage()), entry->destinationY());
  });
}

PdfOutlineView::~PdfOutlineView() = default;

void PdfOutlineView::setOutline(const PdfOutline* outline, int pageCount) {
  clear();
  mRows.clear();
  mEntries.clear();
  // The maps and these raw pointers are emptied before mRoot is reset, as they point into the
  // entries it holds.
  mLastHitEntry = mHighlighted = nullptr;
  mRoot.reset();
  if (!outline || outline->isEmpty()) {
    hide();
    return;
  }
  // The second argument is the last page index: 10 pages give 9. The max keeps a count of 0 from
  // wrapping round to a huge unsigned number.
  mRoot = TOCItem::tocItemWithPDFOutline(*outline, uint32_t(std::max(0, pageCount - 1)));
  // The root gets no row of its own. Where a search ends at the root, mRows has nothing for it,
  // and bolding and scrolling do nothing.
  for (const auto& child : mRoot->children()) addRows(child.get(), nullptr);
  expandToDepth(0);
  show();
}

void PdfOutlineView::addRows(TOCItem* entry, QTreeWidgetItem* parentRow) {
  auto* row = parentRow ? new QTreeWidgetItem(parentRow) : new QTreeWidgetItem(this);
  row->setText(kLabel, entry->label());
  row->setTextAlignment(kHits, Qt::AlignRight | Qt::AlignVCenter);
  mRows.insert(entry, row);
  mEntries.insert(row, entry);
  for (const auto& child : entry->children()) addRows(child.get(), row);
}

void PdfOutlineView::resetHits() {
  mLastHitEntry = nullptr;
  if (!mRoot) return;
  mRoot->resetHits();
  reloadCounts();
}

void PdfOutlineView::addHit(uint32_t page, const QPointF& point) {
  if (!mRoot) return;
  // From the entry of the previous hit when this one lies after it, else from the start.
  TOCItem* from = mLastHitEntry && !mLastHitEntry->isAfterForPage(page, point.y()) ? mLastHitEntry : mRoot.get();
  // A hit that belongs to no entry is not counted, and the previous hit's entry stays the starting
  // point for the next search.
  if (TOCItem* entry = from->findTOCItemForPage(page, point.y())) {
    entry->addHits(1);
    mLastHitEntry = entry;
  }
}

void PdfOutlineView::reloadCounts() {
  for (auto it = mRows.cbegin(); it != mRows.cend(); ++it) {
    const uint32_t hits = it.key()->totalHits();
    // Zero is shown as an empty cell, so that entries with hits stand out.
    it.value()->setText(kHits, hits > 0 ? QString::number(hits) : QString());
  }
}

void PdfOutlineView::setBold(TOCItem* entry, bool bold) {
  QTreeWidgetItem* row = mRows.value(entry);
  // Also covers a null entry, which has no row; callers pass mHighlighted without testing it.
  if (!row) return;
  for (int column : {kLabel, kHits}) {
    QFont font = row->font(column);
    font.setBold(bold);
    row->setFont(column, font);
  }
}

void PdfOutlineView::highlightEntryForPage(uint32_t page, double y, bool strict) {
  if (!mRoot) return;
  TOCItem* entry = mRoot->findTOCItemForPage(page, y);
  if (entry != mHighlighted) {
    setBold(mHighlighted, false);
    mHighlighted = entry;
    setBold(mHighlighted, true);
  }
  // A hidden row is scrolled to just when strict is set; the bold font moves to the new entry
  // either way.
  if (QTreeWidgetItem* row = mRows.value(entry); row && (strict || !row->isHidden())) scrollToItem(row);
}

void PdfOutlineView::clearHighlightedEntry() {
  setBold(mHighlighted, false);
  mHighlighted = nullptr;
}
