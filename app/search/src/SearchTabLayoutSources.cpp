// SearchTabLayout: the divider between the source list and the categories sidebar.
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>

#include "search/IndexStatusDrawer.h"
#include "search/SearchTabLayout.h"

// Sizes the source list to its rows, giving way to the categories unless showAll is set. While the
// list is hidden, only the choice is remembered.
void SearchTabLayout::smartSourcesCategoriesSplitViewAdjust(bool showAll, double categoriesHeight) {
  if (mSourcesTable->isHidden()) {
    mDisplayAllSources = showAll;
    return;
  }
  // All the source rows, under the header.
  double bottom = 0;
  QModelIndex last;
  for (QModelIndex row = mSourcesTable->model() ? mSourcesTable->model()->index(0, 0) : QModelIndex(); row.isValid();
       row = mSourcesTable->indexBelow(row))
    last = row;
  if (last.isValid()) bottom = mSourcesTable->visualRect(last).bottom() + 1 + mSourcesTable->verticalScrollBar()->value();
  const double header = mSourcesTable->isHeaderHidden() ? 0 : mSourcesTable->header()->height();
  const double wanted = header + 2.0 + bottom;
  double position = wanted;
  if (!showAll) {
    const double status = mStatusPanel->isPlaced() ? mStatusPanel->boxHeight() : -1.0;
    const double needed = status + categoriesHeight;
    const double available = mSourcesTable->height() + mCategoriesView->height();
    if (wanted + needed > available) {
      // With 400 available and 200 needed below, a list wanting 300 gets 200. With 350 needed,
      // only 50 would remain, so it gets 79, or its full height if that is less: a list wanting 60
      // gets 60.
      position = available - needed;
      if (position < 79.0) position = std::min(79.0, wanted);
    }
  }
  position = std::max(position, mSourcesCatSplitView->priorityDelegate().minimumLengthForViewAtIndex(0));
  mSourcesCatSplitView->setPosition(position, 0);
  mDisplayAllSources = showAll;
}
