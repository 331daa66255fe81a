/*
 * Connects a search tab's three result views (multi-column table, compact list, thumbnail grid) to
 * the helpers that sort, preview and act on the found files. Clicks and keys come in through
 * MatchesGestures and are passed on only when their view is the current one. Selection changes
 * come in through a single connection that moves to the current view whenever the layout changes.
 * The constructor builds the helpers and signal wiring; attach() then adds the sort buttons, the
 * first selection connection and the preview.
 */
#include "search/ResultViews.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "search/CompositeLayoutTag.h"
#include "search/ExcerptLengthEstimate.h"
#include "search/FoundFileCommands.h"
#include "search/FoundFileMover.h"
#include "search/MatchesColumnChooser.h"
#include "search/MatchesGestures.h"
#include "search/MatchesTable.h"
#include "search/PreviewHandoff.h"
#include "search/ResultActions.h"
#include "search/ResultContextMenu.h"
#include "search/TextRecognitionCommand.h"
#include "search/ResultPreview.h"
#include "search/ResultSelection.h"
#include "search/ResultSorter.h"
#include "search/SearchTab.h"
#include "search/IndexStatusDrawer.h"
#include "search/SearchTabLayout.h"
#include "search/TabSearch.h"
#include "search/ThumbnailPopoverTracker.h"
#include "shell/SearchCenterController.h"
#include "toolkit/QuickLookThumbnailSheetView.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr double kPreviewDelaySeconds = 0.25;
ResultViews::PreviewInstaller sPreviewInstaller = nullptr;
}  // namespace

// The installer is shared by all ResultViews objects and read only in attach(), so it has to be
// set before a tab is attached. While it is null, attach() creates no preview.
void ResultViews::setPreviewInstaller(PreviewInstaller installer) { sPreviewInstaller = installer; }

ResultViews::ResultViews(SearchTab* tab) : QObject(tab), mTab(tab) {
  mSorter = new ResultSorter(tab);
  mResultSelection = new ResultSelection(tab);
  mPreviewHandoff = new PreviewHandoff(tab);
  mResultActions = new ResultActions(tab);
  mFoundFileCommands = new FoundFileCommands(tab);
  mTextRecognition = new TextRecognitionCommand(tab);
  mFoundFileMover = new FoundFileMover(tab);
  // Built last because it is handed the command and mover objects created above.
  mContextMenu = new ResultContextMenu(tab, mFoundFileCommands, mFoundFileMover);

  SearchTabLayout* layout = tab->layoutManager();
  // Tooltips over the result views: plain in the lists, rich over the thumbnails.
  new ResultTooltips(layout->resultStack()->multiColumnResultTable(), this, false);
  new ResultTooltips(layout->resultStack()->compositeResultTable(), this, false);
  new ResultTooltips(layout->resultStack()->thumbnailsResultTable(), this, true);
  // The layout tag, the layout and the chosen columns can each change the room for excerpts, so
  // all three signals recompute the word count.
  connect(layout->resultStack()->compositeLayoutTag(), &CompositeLayoutTag::layoutTagChanged, this,
          [this] { updateExcerptRequests(); });
  connect(layout, &SearchTabLayout::layoutChanged, this, [this] { updateExcerptRequests(); });
  connect(layout->resultStack()->columnChooser(), &MatchesColumnChooser::columnsCustomized, this,
          [this] { updateExcerptRequests(); });

  MatchesTable* table = tab->matchesTable();
  connectGestures(table->gestures());
  // The compact list takes the same gestures and shows the same popover.
  QListView* list = layout->resultStack()->compositeResultTable();
  connectGestures(new MatchesGestures(list));
  new ThumbnailPopoverTracker(list);
  // The thumbnail grid acts as the lists do: open, preview, menus.
  connectGestures(new MatchesGestures(layout->resultStack()->thumbnailsResultTable()));

  connect(mResultSelection, &ResultSelection::flagsChanged, this, &ResultViews::selectionFlagsChanged);
  // Another view may now be current, and without this its selection changes would go unnoticed. Qt
  // calls slots in connection order, so the excerpt update connected above runs first.
  connect(layout, &SearchTabLayout::layoutChanged, this, &ResultViews::connectResultSelection);
}

ResultViews::~ResultViews() {
  // The handoff lets go of the preview before the preview is destroyed, so it is not left pointing
  // at a deleted object.
  if (mPreviewHandoff) mPreviewHandoff->setPreview(nullptr);
  mPreview.reset();
}

// Call once per object: only the preview is guarded against a second call, while the sort rows
// would be inserted again.
void ResultViews::attach() {
  SearchTabLayout* layout = mTab->layoutManager();
  mSorter->attach(mTab->matchesTable()->horizontalHeader());
  // The compact list and the thumbnail grid each have a sort pop-up above them.
  const std::pair<QAbstractItemView*, QToolButton*> sortable[] = {
      {layout->resultStack()->compositeResultTable(), mSorter->compositeSortButton()},
      {layout->resultStack()->thumbnailsResultTable(), mSorter->thumbnailsSortButton()}};
  for (const auto& [view, button] : sortable) {
    auto* container = view->parentWidget();
    // A view without a laid-out container gets no sort row, and its sort button is not placed
    // here.
    if (!container || !container->layout()) continue;
    auto* sortRow = new QHBoxLayout;
    sortRow->setContentsMargins(6, 0, 6, 0);
    sortRow->addStretch(1);
    sortRow->addWidget(button);
    // The cast is unchecked, so the container's layout has to be a QVBoxLayout. Index 0 puts the
    // row above the view.
    static_cast<QVBoxLayout*>(container->layout())->insertLayout(0, sortRow);
  }
  // No layout change has to happen first: this hooks up the view that is current at the start.
  connectResultSelection();
  // mPreview takes ownership of the object the installer returns and deletes it in the destructor.
  if (sPreviewInstaller && !mPreview) mPreview.reset(sPreviewInstaller(mTab));
}

void ResultViews::togglePreview() {
  mTab->layoutManager()->togglePreview();
  // Only opening needs an update; when the toggle has just hidden the preview, nothing is
  // scheduled.
  if (mTab->layoutManager()->previewVisible()) mPreviewHandoff->updatePreviewAfterDelay(kPreviewDelaySeconds);
}


// Used for all three views. The current view is looked up when a gesture arrives, not when it is
// connected, so a layout change needs no rewiring here.
void ResultViews::connectGestures(MatchesGestures* gestures) {
  // Only the view showing the results acts (a hidden one keeps no model).
  auto current = [this](QAbstractItemView* view) { return view == mTab->layoutManager()->resultStack()->currentResultTable(); };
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
  // This signal carries the menu but no view, so the view is taken from the captured gestures
  // object. That object is also the sender, so the connection ends with it.
  connect(gestures, &MatchesGestures::populateContextualMenu, this, [this, gestures, current](QMenu* menu) {
    if (current(gestures->view())) mContextMenu->populateContextualMenu(menu);
    else menu->clear();  // a hidden view opens no menu
  });
}

// Moves the one selection connection to the current view, so a repeated call does not deliver a
// change twice. The connection belongs to the selection model, not the view: after setModel()
// gives the view a new selection model, this has to run again. Without a view or model, the old
// connection is still dropped.
void ResultViews::connectResultSelection() {
  disconnect(mSelectionConnection);
  QAbstractItemView* view = mTab->layoutManager()->resultStack()->currentResultTable();
  if (!view || !view->selectionModel()) return;
  mSelectionConnection = connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                 &ResultViews::resultSelectionChanged);
  // The new view may hold a different selection from the previous one, so its state is reported at
  // once instead of at the next change.
  resultSelectionChanged();
}

// Returns distinct row numbers in ascending order, or an empty list when there is no current view
// or selection model.
QList<int> ResultViews::selectedResultRows() const {
  QList<int> rows;
  QAbstractItemView* view = mTab->layoutManager()->resultStack()->currentResultTable();
  if (!view || !view->selectionModel()) return rows;
  // Ranges are blocks of cells, so one row can appear in several of them when its columns were
  // selected separately.
  for (const QItemSelectionRange& range : view->selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row) rows << row;
  std::sort(rows.begin(), rows.end());
  // unique() removes only neighbouring duplicates, hence the sort before it. Ranges 4 to 5 and 2
  // to 4 give 4, 5, 2, 3, 4, then 2, 3, 4, 4, 5, and finally 2, 3, 4, 5.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// Reads the whole selection afresh, because Qt's signal reports only what was added or removed.
// Without a shell the local indexer flag is false.
void ResultViews::resultSelectionChanged() {
  const SearchCenterController* shell = SearchCenterController::sharedInstance();
  mResultSelection->selectionChanged(mTab->search(), selectedResultRows(), shell && shell->shouldHaveLocalIndexer());
  mResultActions->selectionChanged();
  mPreviewHandoff->updatePreviewAfterDelay(kPreviewDelaySeconds);
}

void ResultViews::resultsReplaced() {
  QAbstractItemView* view = mTab->layoutManager()->resultStack()->currentResultTable();
  // If rows were selected, this also runs resultSelectionChanged(), which schedules a delayed
  // preview update. If none were, no signal comes, so the preview is emptied explicitly below.
  view->clearSelection();
  view->scrollToTop();
  mPreviewHandoff->updatePreviewForRows({});  // the rows shown may be other matches now
}

void ResultViews::toolbarActionWithIdentifier(const QString& identifier) {
  if (identifier == "IndexStatusItemID") {
    mTab->layoutManager()->indexStatusPanel()->toggle();
  } else if (identifier == "PopoverItemID") {
    SearchTabLayout::toggleThumbnailsPopover();
  } else if (identifier == "PreviewMatchItemID") {
    togglePreview();
  } else {
    // Any identifier not handled above, known or not, is left to ResultActions.
    mResultActions->toolbarActionWithIdentifier(identifier);
  }
}

void ResultViews::updateExcerptRequests() {
  QFont font;
  SearchTabLayout* layout = mTab->layoutManager();
  const double width = layout->resultStack()->excerptWidth(layout->fonts(), &font);
  // A width of zero or less means there is no usable font, so null is passed in its place. The
  // estimate is stored even when excerpts cannot be requested, because toolTipContext() reads it
  // too.
  mEstimatedExcerptsLengthInWords = ExcerptLengthEstimate::wordsThatFit(
      width > 0 ? &font : nullptr, width, UserDefaults::standardUserDefaults().doubleForKey("ExcerptsAverageWordLength"));
  const TabSearch* search = mTab->tabSearch();
  const bool excerpts = search->excerptsCanBeRequested() || search->spotlightAttributesCanBeRequested();
  // Zero words tells the views to leave excerpts out when the search can supply neither excerpts
  // nor Spotlight attributes.
  layout->resultStack()->setExcerptWords(excerpts ? int(mEstimatedExcerptsLengthInWords) : 0);
}

// Gives no context, and so no result details, when the tab has no search or the view asking is not
// the current one.
std::optional<ResultTooltip::Context> ResultViews::toolTipContext(const QAbstractItemView* view) const {
  const TabSearch* search = mTab->tabSearch();
  if (!search->search() || view != mTab->layoutManager()->resultStack()->currentResultTable()) return std::nullopt;
  ResultTooltip::Context context;
  context.search = search->search();
  context.dateName = mSorter->activeDateName();
  // The tooltip includes the excerpt only where the view itself does not already show it.
  context.includeExcerpt = !mTab->layoutManager()->resultStack()->currentViewShowsExcerpts();
  context.excerptsCanBeRequested = search->excerptsCanBeRequested();
  context.excerptWords = int(mEstimatedExcerptsLengthInWords);
  context.searchWords = search->searchWordList();
  return context;
}
