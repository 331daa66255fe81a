// SearchTab: what the user does with the result rows: the gestures of the result views, the
// selection's flags and its hand-off to the preview, the actions on the selected files and
// the order of the results.
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "search/MatchesGestures.h"
#include "search/MatchesModel.h"
#include "search/MatchesTable.h"
#include "search/PreviewHandoff.h"
#include "search/ResultActions.h"
#include "search/ResultPreview.h"
#include "search/ResultSelection.h"
#include "search/ResultSorter.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/ThumbnailPopoverTracker.h"
#include "shell/SearchCenterController.h"

namespace {
constexpr double kPreviewDelaySeconds = 0.25;
}

namespace {
// Shared by all tabs and read once in setupResultViews, so it must be set before a tab gets there;
// a tab set up earlier stays without a preview.
SearchTab::PreviewInstaller sPreviewInstaller = nullptr;
}

void SearchTab::setPreviewInstaller(PreviewInstaller installer) { sPreviewInstaller = installer; }

// The visibility is asked after the toggle: a preview just shown needs the current selection, one
// just hidden needs no update.
void SearchTab::togglePreview() {
  mLayoutManager->togglePreview();
  if (mLayoutManager->previewVisible()) mPreviewHandoff->updatePreviewAfterDelay(kPreviewDelaySeconds);
}

// The helpers are made first because connectResultSelection, called near the end, already reports
// the selection to three of them. The preview is installed last and so receives a tab whose views
// and selection are connected.
void SearchTab::setupResultViews() {
  mSorter = new ResultSorter(this);
  mResultSelection = new ResultSelection(this);
  mPreviewHandoff = new PreviewHandoff(this);
  mResultActions = new ResultActions(this);

  MatchesTable* table = matchesTable();
  connectGestures(table->gestures());
  // The compact list takes the same gestures and shows the same popover.
  QListView* list = mLayoutManager->compositeResultTable();
  connectGestures(new MatchesGestures(list));
  new ThumbnailPopoverTracker(list);

  mSorter->attach(table->horizontalHeader());
  // The compact list and the thumbnail grid each have a sort pop-up above them.
  const std::pair<QAbstractItemView*, QToolButton*> sortable[] = {
      {list, mSorter->compositeSortButton()},
      {mLayoutManager->thumbnailsResultTable(), mSorter->thumbnailsSortButton()}};
  for (const auto& [view, button] : sortable) {
    auto* container = view->parentWidget();
    // A view whose parent has no layout offers no place for the row and goes without it.
    if (!container || !container->layout()) continue;
    auto* sortRow = new QHBoxLayout;
    sortRow->setContentsMargins(6, 0, 6, 0);
    sortRow->addStretch(1);
    sortRow->addWidget(button);
    // The cast requires the container's layout to be a vertical box; index 0 puts the row above
    // the view.
    static_cast<QVBoxLayout*>(container->layout())->insertLayout(0, sortRow);
  }
  connect(mResultSelection, &ResultSelection::flagsChanged, this, &SearchTab::selectionFlagsChanged);
  // Each reset of the layout may bring up another view with a selection model of its own.
  connect(mLayoutManager, &SearchTabLayout::layoutChanged, this, &SearchTab::connectResultSelection);
  connectResultSelection();
  // Without an installer mPreview stays null, which the toolbar checks below allow for.
  if (sPreviewInstaller) mPreview.reset(sPreviewInstaller(this));
}

MatchesTable* SearchTab::matchesTable() const { return static_cast<MatchesTable*>(mResultTable); }

// Each gesture names the view it came from, and the comparison is made when it arrives, not when
// it is connected; switching views therefore needs no new connections.
void SearchTab::connectGestures(MatchesGestures* gestures) {
  // Only the view showing the results acts (a hidden one keeps no model).
  auto current = [this](QAbstractItemView* view) { return view == currentResultTable(); };
  connect(gestures, &MatchesGestures::doubleClick, this, [this, current](QAbstractItemView* view) {
    if (current(view)) mResultActions->doubleClick();
  });
  connect(gestures, &MatchesGestures::otherClick, this, [this, current](QAbstractItemView* view) {
    if (current(view)) mResultActions->otherClick();
  });
  connect(gestures, &MatchesGestures::hitEnter, this, [this, current](QAbstractItemView* view, bool withControl) {
    if (current(view)) mResultActions->hitEnter(withControl);
  });
  connect(gestures, &MatchesGestures::hitSpace, this, [this, current](QAbstractItemView* view) {
    if (current(view)) mResultActions->hitSpace();
  });
  // The context menu's commands on found files come with those commands; until then the
  // menu stays empty and does not open.
}

void SearchTab::connectResultSelection() {
  // Dropped first, since layoutChanged also comes when the view stays the same: a second
  // connection would report each selection change twice.
  disconnect(mSelectionConnection);
  QAbstractItemView* view = currentResultTable();
  if (!view || !view->selectionModel()) return;
  mSelectionConnection =
      connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SearchTab::resultSelectionChanged);
  // Connecting says nothing about rows already selected, so the present selection is reported once
  // by hand.
  resultSelectionChanged();
}

// Gives each selected row once, in ascending order, even if only some of its cells are selected.
// Ranges can overlap in rows and come in any order: 4 to 5, 2, and 5 again collect 4, 5, 2, 5 and
// end as 2, 4, 5. With no view or selection model the list is empty.
QList<int> SearchTab::selectedResultRows() const {
  QList<int> rows;
  QAbstractItemView* view = currentResultTable();
  if (!view || !view->selectionModel()) return rows;
  for (const QItemSelectionRange& range : view->selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row) rows << row;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void SearchTab::resultSelectionChanged() {
  const SearchCenterController* shell = SearchCenterController::sharedInstance();
  mResultSelection->selectionChanged(mSearch, selectedResultRows(), shell && shell->shouldHaveLocalIndexer());
  mResultActions->selectionChanged();
  mPreviewHandoff->updatePreviewAfterDelay(kPreviewDelaySeconds);
}

// Handles the items that concern the tab's layout and passes every other identifier on to the
// result actions, which deal with the selected files.
void SearchTab::toolbarActionWithIdentifier(const QString& identifier) {
  if (identifier == "IndexStatusItemID") {
    mLayoutManager->toggleIndexStatus();
  } else if (identifier == "PopoverItemID") {
    SearchTabLayout::toggleThumbnailsPopover();
  } else if (identifier == "PreviewMatchItemID") {
    togglePreview();
  } else {
    mResultActions->toolbarActionWithIdentifier(identifier);
  }
}

bool SearchTab::validateToolbarItemIdentifier(const QString& identifier) const {
  if (identifier == "IndexStatusItemID") return true;
  if (identifier == "PreviewMatchItemID") return mPreview != nullptr;
  if (identifier == "changePreviewTypeItemID")
    return mPreview && mLayoutManager->previewVisible() && mPreview->previewTypeCanBeChanged();
  // The popover is offered except while the thumbnail grid is the current view.
  if (identifier == "PopoverItemID") return currentResultTable() != mLayoutManager->thumbnailsResultTable();
  return mResultActions->validateToolbarItemIdentifier(identifier);
}
