/*
 * A table of matches that announces the rows it is about to paint and keeps its focus policy and
 * thumbnail popover in step with the model. visibleRows() is the common measure: paintEvent()
 * reports its range through rowsAboutToBeDrawn, and reloadDataForRows() uses it to limit
 * repainting.
 */
#include "search/MatchesTable.h"

#include <QHeaderView>

#include "search/MatchesGestures.h"
#include "search/ThumbnailPopoverTracker.h"

MatchesTable::MatchesTable(QWidget* parent)
    : MoreTableView(parent), mGestures(new MatchesGestures(this)), mPopoverTracker(new ThumbnailPopoverTracker(this)) {
  setFocusPolicy(Qt::NoFocus);
  // Rows are dragged as files; a drag that starts across rows still selects them.
  setDragDropOverwriteMode(false);
}

QMenu* MatchesTable::contextualMenu() const { return mGestures->contextualMenu(); }

void MatchesTable::setModel(QAbstractItemModel* model) {
  // Without this, a replaced model that lives on would keep driving the focus policy and the
  // popover.
  if (this->model()) disconnect(this->model(), nullptr, this, nullptr);
  MoreTableView::setModel(model);
  if (model) {
    // New rows under the mouse (a new search, another order): the popover follows them.
    auto rowsRenewed = [this] {
      updateFocusPolicy();
      mPopoverTracker->trackPopover();
    };
    connect(model, &QAbstractItemModel::modelReset, this, rowsRenewed);
    connect(model, &QAbstractItemModel::layoutChanged, this, rowsRenewed);
    connect(model, &QAbstractItemModel::rowsInserted, this, &MatchesTable::updateFocusPolicy);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MatchesTable::updateFocusPolicy);
  }
  updateFocusPolicy();
}

void MatchesTable::updateFocusPolicy() {
  // An empty list is not a place for the keyboard (Tab goes past it).
  const bool rows = model() && model()->rowCount() > 0;
  setFocusPolicy(rows ? Qt::StrongFocus : Qt::NoFocus);
}

// Gives {-1, -1} without a model or rows. Where the rows end above the bottom edge, rowAt() finds
// nothing there and the last row stands in: 5 rows in a viewport with room for 20 give {0, 4}.
std::pair<int, int> MatchesTable::visibleRows() const {
  if (!model() || model()->rowCount() == 0) return {-1, -1};
  const int first = rowAt(0);
  if (first < 0) return {-1, -1};
  const int last = rowAt(viewport()->height() - 1);
  return {first, last < 0 ? model()->rowCount() - 1 : last};
}

void MatchesTable::paintEvent(QPaintEvent* event) {
  const auto [first, last] = visibleRows();
  // Emitted before the base class paints, so a directly connected receiver can prepare the rows
  // for this same pass.
  if (first >= 0) emit rowsAboutToBeDrawn(first, last);
  MoreTableView::paintEvent(event);
}

// With rows 10 to 29 on screen, a call for 5 to 12 repaints 10 to 12. A column that is negative,
// out of range or hidden widens the repaint to the full width.
void MatchesTable::reloadDataForRows(int first, int last, int column) {
  const auto [visibleFirst, visibleLast] = visibleRows();
  const int from = std::max(first, visibleFirst), to = std::min(last, visibleLast);
  if (visibleFirst < 0 || from > to) return;
  const int top = rowViewportPosition(from);
  const int bottom = rowViewportPosition(to) + rowHeight(to);
  QRect area(0, top, viewport()->width(), bottom - top);
  if (column >= 0 && model() && column < model()->columnCount() && !isColumnHidden(column))
    area = QRect(columnViewportPosition(column), top, columnWidth(column), bottom - top);
  viewport()->update(area);
  mPopoverTracker->trackPopover();
}
