#include "toolkit/MoreTableView.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <QHeaderView>
#include <QKeyEvent>

#include "ColumnRefit.h"

MoreTableView::MoreTableView(QWidget* parent) : QTableView(parent) {
  mRefitTimer.setSingleShot(true);
  connect(&mRefitTimer, &QTimer::timeout, this, &MoreTableView::adjustAutoresizeColumn);
  // A column hidden or shown (its size goes to or from 0) leaves a gap or an overflow that the
  // uniform style fills again; a user's drag of a column edge is left as it is.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int oldSize, int newSize) {
    if (mAutoresizingStyle != UniformColumnAutoresizing || mUniformFitting) return;
    if (oldSize == 0 || newSize == 0) mRefitTimer.start(0);
    // A width given by code or by a drag becomes the column's share from now on (a column
    // shown again keeps the share it had).
    if (oldSize > 0 && newSize > 0) {
      if (mUniformWeights.size() <= section) mUniformWeights.resize(section + 1, 0);
      mUniformWeights[section] = newSize;
    }
  });
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->hide();
  // The corner button selects every row; it is hidden with the row header but still a
  // control that a screen reader may reach.
  for (QAbstractButton* corner : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
    corner->setAccessibleName(QCoreApplication::translate("MoreTableView", "Select All"));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setShowGrid(false);
  setWordWrap(false);
}

void MoreTableView::setColumnResizingMask(int column, int mask) {
  if (column < 0) return;
  if (mResizingMasks.size() <= column) mResizingMasks.resize(column + 1, ColumnAutoresizing | ColumnUserResizing);
  mResizingMasks[column] = mask;
  if (!(mask & ColumnUserResizing)) horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
  else horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
}

int MoreTableView::columnResizingMask(int column) const {
  return column >= 0 && column < mResizingMasks.size() ? mResizingMasks[column]
                                                        : ColumnAutoresizing | ColumnUserResizing;
}

void MoreTableView::sizeLastColumnToFit() { SizeLastSectionToFit(horizontalHeader(), viewport()->width()); }

void MoreTableView::adjustAutoresizeColumn() {
  if (mAutoresizingStyle == UniformColumnAutoresizing) {
    mUniformFitWidth = viewport()->width();
    mUniformFitting = true;
    FitSectionsUniformly(horizontalHeader(), viewport()->width(), [this](int column) {
      if (!(columnResizingMask(column) & ColumnAutoresizing)) return 0;
      // A column never given a width keeps the one it has at its first fit as its share.
      if (mUniformWeights.size() <= column) mUniformWeights.resize(column + 1, 0);
      if (mUniformWeights[column] <= 0) mUniformWeights[column] = horizontalHeader()->sectionSize(column);
      return mUniformWeights[column];
    });
    mUniformFitting = false;
    return;
  }
  if (mAutoresizingStyle != FirstColumnOnlyAutoresizing && mAutoresizingStyle != LastColumnOnlyAutoresizing) return;
  if (!model()) return;
  bool counts = false;
  for (int i = 0; i < model()->columnCount(rootIndex()); ++i)
    counts = counts || columnCountsForRefit(columnResizingMask(i));
  if (!counts) return;
  sizeLastColumnToFit();
  if (verticalHeader()->sectionResizeMode(0) == QHeaderView::ResizeToContents) scheduleDelayedItemsLayout();
}

void MoreTableView::showEvent(QShowEvent* event) {
  mRefitTimer.start(0);
  QTableView::showEvent(event);
}

void MoreTableView::hideEvent(QHideEvent* event) {
  mRefitTimer.stop();
  QTableView::hideEvent(event);
}

void MoreTableView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  // Uniform fitting follows the width at once (a late refit would show a scroll bar
  // meanwhile), and only the width: a scroll bar that a user's wider column brings changes the
  // height alone.
  if (mAutoresizingStyle != UniformColumnAutoresizing) mRefitTimer.start(1000);
  else if (viewport()->width() != mUniformFitWidth) adjustAutoresizeColumn();
}

void MoreTableView::keyPressEvent(QKeyEvent* event) {
  if (mKeyDelegate && !mKeyDelegate->tableViewWillHandleKeyDown(this, event)) return;
  QTableView::keyPressEvent(event);
}
