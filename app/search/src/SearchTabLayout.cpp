/*
 * Arranges a search tab's sources, results and preview in one of two trees of split views, and
 * keeps the divider positions, the layout mode and the result view in the user defaults. Both
 * trees are built once; the panes exist once and are moved by resetLayout into the containers of
 * the tree in force, while the other tree leaves the tab. A change of mode or view is stored and
 * then runs through resetLayout, which ends with layoutChanged. Divider moves go the other way:
 * they start a timer whose handler writes the lengths that the next reset reads.
 */
#include "search/SearchTabLayout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>
#include <QToolButton>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "search/IndexStatusDrawer.h"
#include "search/ResultViewStack.h"
#include "search/MatchesModel.h"
#include "search/MatchesTable.h"
#include "shell/SearchCenterController.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/UserDefaults.h"

namespace {
// The translation context is a fixed name, not this class's own; a string moved to tr() would be
// looked up elsewhere and lose its translation.
QString TrPanel(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

constexpr int kDarkModeDelayMs = 100;

// Without margins or spacing, a pane placed in the container fills it to the edges. The layout
// must stay a QVBoxLayout: the constructor casts the results pane's layout to that type.
QWidget* Container(const char* name, QWidget* parent = nullptr) {
  auto* container = new QWidget(parent);
  container->setObjectName(name);
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return container;
}

// Asks for the object first, so that a stored 0 is kept and only an absent key gives the fallback.
double DefaultOr(const QString& key, double fallback) {
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  return defaults.objectForKey(key) ? defaults.doubleForKey(key) : fallback;
}

}  // namespace

// The order of the steps matters. The panes and the result stack come first, then the two split
// trees, then the tab's own box layout; resetLayout needs them all, since it moves the panes into
// the trees and adds one tree to that box. The status panel is adjusted last, once its
// surroundings have been placed.
SearchTabLayout::SearchTabLayout(QWidget* tab, QWidget* searchView, QTreeView* sourcesTable, IndexStatus* indexStatus,
                                 MatchesModel* matches, QLabel* resultCountField)
    : QObject(tab),
      mTab(tab),
      mSearchView(searchView),
      mSourcesTable(sourcesTable),
      mIndexStatus(indexStatus),
      mMatches(matches),
      mResultCountField(resultCountField) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  mLayout = int(defaults.integerForKey("browserLayoutMode"));
  if (!defaults.objectForKey("browserLayoutMode")) mLayout = kVerticalLayout;
  mPreviewToggledOff = defaults.boolForKey("browserLayoutPreviewToggledOff");
  mResultTableMode = defaults.objectForKey("resultTableMode") ? int(defaults.integerForKey("resultTableMode"))
                                                               : (mLayout != 0 ? kMultiColumnTable : kCompositeTable);
  // When present, this boolean key overrides the integer read above: true becomes 1, false 0. The
  // first save that goes through removes it, so from then on the integer decides alone.
  if (defaults.objectForKey("compositeTableMode")) mResultTableMode = defaults.boolForKey("compositeTableMode") ? 1 : 0;

  // The three result views over the one model.
  mResults = new ResultViewStack(mMatches, this);
  connect(mResults, &ResultViewStack::viewChosen, this, &SearchTabLayout::setResultTableMode);

  // The results pane: the query row, the result view, the count line with the slider.
  mResultView = Container("resultView");
  auto* resultLayout = static_cast<QVBoxLayout*>(mResultView->layout());
  resultLayout->setSpacing(4);
  resultLayout->addWidget(mSearchView);
  resultLayout->addWidget(mResults->widget(), 1);
  auto* countRow = new QHBoxLayout;
  countRow->setContentsMargins(6, 0, 6, 2);
  countRow->addWidget(mResultCountField, 1);
  mResults->addControlsTo(countRow);
  mLayoutButton = new QToolButton;
  mLayoutButton->setObjectName("layoutButton");
  mLayoutButton->setAutoRaise(true);
  mLayoutButton->setIcon(QApplication::style()->standardIcon(QStyle::SP_TitleBarNormalButton));
  mLayoutButton->setToolTip(TrPanel("Switch between the wide and tall layouts"));
  mLayoutButton->setAccessibleName(TrPanel("Wide or Tall Layout"));
  connect(mLayoutButton, &QToolButton::clicked, this, &SearchTabLayout::toggleLayout);
  countRow->addWidget(mLayoutButton);
  resultLayout->addLayout(countRow);

  mPreviewPane = Container("previewPane");
  // An explicit minimum overrides the size hint of whatever is put into the pane, so that wide
  // content does not stop the divider.
  mPreviewPane->setMinimumWidth(1);

  // Sources above categories; the index status panel under the categories.
  mCategoriesView = new QWidget;
  mCategoriesView->setObjectName("categoriesView");
  mCategoriesScrollView = new QWidget(mCategoriesView);
  mCategoriesScrollView->setObjectName("categoriesScrollView");
  mStatusPanel = new IndexStatusDrawer(mIndexStatus, mCategoriesView, mCategoriesScrollView, this);

  mSourcesCatSplitView = new BetterSplitView(Qt::Vertical);
  mSourcesCatSplitView->setObjectName("sourcesCatSplitView");
  mSourcesCatSplitView->addWidget(mSourcesTable);
  mSourcesCatSplitView->addWidget(mCategoriesView);
  mSourcesCatSplitView->priorityDelegate().setPriority(1, 38, true, 0);
  mSourcesCatSplitView->priorityDelegate().setPriority(0, 100, false, 1);
  mSourcesCatSplitView->priorityDelegate().setAllowHidingDivider(true);

  buildSplitViews();
  updateFontSize();
  NotificationCenter::defaultCenter().observe("FontSizeChanged", this, [this](QObject*) { updateFontSize(); });
  // Called without the delay, since no palette change is under way: the excerpt colors must be set
  // before the first results are drawn.
  darkModeChanged(false);
  mSaveLayoutTimer.setSingleShot(true);
  mSaveLayoutTimer.setInterval(0);
  connect(&mSaveLayoutTimer, &QTimer::timeout, this, &SearchTabLayout::saveLayoutDelayed);
  // A new palette event within the 100 ms restarts the wait, so a theme switch that sends several
  // events recolors the results once.
  mDarkModeTimer.setSingleShot(true);
  mDarkModeTimer.setInterval(kDarkModeDelayMs);
  connect(&mDarkModeTimer, &QTimer::timeout, this, [this] { darkModeChanged(false); });
  // Palette and font changes are delivered to the tab widget; this object is no widget and sees
  // them only through the filter.
  mTab->installEventFilter(this);

  auto* tabLayout = new QVBoxLayout(mTab);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  tabLayout->setSpacing(0);
  resetLayout();
  mStatusPanel->adjust();
}

// The tree shown has the tab as its parent and is left to it. A secondary split view is a child of
// its main one and goes with it, so only the main ones are looked at here.
SearchTabLayout::~SearchTabLayout() {
  // The split view of the layout not shown has no parent: it goes with the tab.
  for (BetterSplitView* split : {mHorizontalMain.data(), mVerticalMain.data()})
    if (split && !split->parent()) delete split;
}

// Builds both trees with empty containers. The horizontal one is (sources | results) | preview,
// three columns; the vertical one is sources | (results over preview). The secondary split view is
// therefore pane 0 of the horizontal main view but pane 1 of the vertical one, and the main
// divider measures different things: sources plus results in the first, the sources alone in the
// second.
void SearchTabLayout::buildSplitViews() {
  mHorizontalLayoutSourcesCategoriesContainer = Container("horizontalLayoutSourcesCategoriesContainer");
  mHorizontalLayoutResultsContainer = Container("horizontalLayoutResultsContainer");
  mHorizontalLayoutPreviewContainer = Container("horizontalLayoutPreviewContainer");
  mHorizontalSecondary = new BetterSplitView(Qt::Horizontal);
  mHorizontalSecondary->addWidget(mHorizontalLayoutSourcesCategoriesContainer);
  mHorizontalSecondary->addWidget(mHorizontalLayoutResultsContainer);
  mHorizontalMain = new BetterSplitView(Qt::Horizontal);
  mHorizontalMain->setObjectName("horizontalMainSplitView");
  mHorizontalMain->addWidget(mHorizontalSecondary);
  mHorizontalMain->addWidget(mHorizontalLayoutPreviewContainer);
  mHorizontalMain->priorityDelegate().setPriority(1, 550, false, 0);
  mHorizontalMain->priorityDelegate().setPriority(0, 300, true, 1);
  mHorizontalSecondary->priorityDelegate().setPriority(1, 150, false, 0);
  mHorizontalSecondary->priorityDelegate().setPriority(0, 150, false, 1);

  mVerticalLayoutSourcesCategoriesContainer = Container("verticalLayoutSourcesCategoriesContainer");
  mVerticalLayoutResultsContainer = Container("verticalLayoutResultsContainer");
  mVerticalLayoutPreviewContainer = Container("verticalLayoutPreviewContainer");
  mVerticalSecondary = new BetterSplitView(Qt::Vertical);
  mVerticalSecondary->addWidget(mVerticalLayoutResultsContainer);
  mVerticalSecondary->addWidget(mVerticalLayoutPreviewContainer);
  mVerticalMain = new BetterSplitView(Qt::Horizontal);
  mVerticalMain->setObjectName("verticalMainSplitView");
  mVerticalMain->addWidget(mVerticalLayoutSourcesCategoriesContainer);
  mVerticalMain->addWidget(mVerticalSecondary);
  mVerticalMain->priorityDelegate().setPriority(1, 150, false, 0);
  mVerticalMain->priorityDelegate().setPriority(0, 550, false, 1);
  mVerticalSecondary->priorityDelegate().setPriority(1, 150, false, 0);
  mVerticalSecondary->priorityDelegate().setPriority(0, 150, true, 1);

  // Every change of the panes' lengths is kept for the next new tab.
  for (BetterSplitView* split : {mHorizontalMain.data(), mHorizontalSecondary, mVerticalMain.data(), mVerticalSecondary})
    connect(split, &BetterSplitView::panesResized, this, &SearchTabLayout::saveLayout);
}

// Any mode other than kVerticalLayout counts as horizontal, here and in the other choices between
// the trees, so that main view, secondary view and containers come from the same tree.
BetterSplitView* SearchTabLayout::mainSplitView() const {
  return mLayout == kVerticalLayout ? mVerticalMain : mHorizontalMain;
}
BetterSplitView* SearchTabLayout::secondarySplitView() const {
  return mLayout == kVerticalLayout ? mVerticalSecondary : mHorizontalSecondary;
}

// Adding the pane to the container's layout also reparents it, which takes it out of the other
// tree's container. Panes pushed out by removeOther are hidden and left without a parent, not
// deleted: the caller still holds them and may place them again. A container without width or
// height takes no pane.
void SearchTabLayout::placeSubview(QWidget* view, QWidget* container, int top, int bottom, int left, int right,
                                   bool removeOther) {
  if (removeOther && container) {
    // findChildren returns a separate list, so reparenting inside the loop does not disturb it.
    // Only direct children are asked for; otherwise the panes themselves would be taken apart.
    for (QWidget* child : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child == view) continue;
      if (container->layout()) container->layout()->removeWidget(child);
      child->hide();
      child->setParent(nullptr);
    }
  }
  if (!container || container->width() <= 0 || container->height() <= 0) return;
  if (!container->layout()) new QVBoxLayout(container);
  // Negative margins (a pane drawn one point past its container's edge) are not offered by
  // layouts: they count as none.
  container->layout()->setContentsMargins(std::max(left, 0), std::max(top, 0), std::max(right, 0), std::max(bottom, 0));
  container->layout()->addWidget(view);
  view->show();
}

// Each split view here has two panes and so a single divider, number 0.
void SearchTabLayout::setDivider(BetterSplitView* split, double position) { split->setPosition(position, 0); }

void SearchTabLayout::saveLayout() {
  if (mSaveLayoutDisabled) return;
  mSaveLayoutTimer.start();  // one save per pass of the event loop
}

// Writes the lengths of the layout in force only, so those of the other layout survive until the
// user goes back to it.
void SearchTabLayout::saveLayoutDelayed() {
  // Only the tab shown, once its dividers are where they were put: a tab still being laid out
  // (or hidden behind another) would write its passing lengths for the next new tab.
  BetterSplitView* main = mainSplitView();
  BetterSplitView* secondary = secondarySplitView();
  if (!mTab->isVisible() || main->hasPendingPosition() || secondary->hasPendingPosition()) return;
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setInteger("browserLayoutMode", mLayout);
  QWidget* preview = mLayout == kVerticalLayout ? mVerticalLayoutPreviewContainer : mHorizontalLayoutPreviewContainer;
  // A preview with nothing in it is hidden for that, not collapsed by the user: its choice stays.
  const bool previewEmpty = mPreviewPane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
  if (!previewEmpty) defaults.setBool("browserLayoutPreviewCollapsed", preview->isHidden());
  // With the preview hidden, the results fill its room as well. Storing that length would lose the
  // divider's place: results 300 high might be saved as 900, and the preview would come back with
  // next to nothing.
  if (!preview->isHidden()) {
    if (mLayout == kVerticalLayout)
      defaults.setDouble("browserLayoutVerticalResultsSize", mVerticalLayoutResultsContainer->height());
    else
      defaults.setDouble("browserLayoutHorizontalSecondarySize", mHorizontalSecondary->width());
  }
  QWidget* sources =
      mLayout == kVerticalLayout ? mVerticalLayoutSourcesCategoriesContainer : mHorizontalLayoutSourcesCategoriesContainer;
  // A width of 0 is a collapsed pane; the last real width is kept for the time it opens again.
  if (sources->width() > 0) defaults.setDouble("browserLayoutSourcesSize", sources->width());
  defaults.setBool("browserLayoutPreviewToggledOff", mPreviewToggledOff);
  // The constructor lets this key win over the integer written next, so leaving it would undo the
  // user's choice in the next tab.
  defaults.removeObjectForKey("compositeTableMode");
  defaults.setInteger("resultTableMode", mResultTableMode);
}

// Puts the tab in the state that mLayout, mResultTableMode and the stored lengths describe. Called
// again with the same layout, it leaves the tree where it is and only repeats the placing of panes
// and dividers.
void SearchTabLayout::resetLayout() {
  installCompositeTable();
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const double sourcesSize = DefaultOr("browserLayoutSourcesSize", 250.0);
  // A preview pane with nothing in it yet takes no room from the results.
  const bool previewEmpty =
      mPreviewPane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
  const bool previewCollapsed =
      previewEmpty || defaults.boolForKey("browserLayoutPreviewCollapsed");
  BetterSplitView* main = mainSplitView();
  BetterSplitView* other = mLayout == kVerticalLayout ? mHorizontalMain : mVerticalMain;
  auto* tabLayout = mTab->layout();
  // The old tree leaves before the new one enters; with both in the tab's box, they would share
  // its height.
  if (other->parent() == mTab) {
    tabLayout->removeWidget(other);
    other->hide();
    other->setParent(nullptr);
  }
  if (main->parent() != mTab) {
    main->setParent(mTab);
    tabLayout->addWidget(main);
  }
  // Qt hides a widget when its parent changes, and the tree was also hidden on leaving the tab, so
  // it has to be shown explicitly.
  main->show();
  if (mLayout == kVerticalLayout) {
    placeSubview(mSourcesCatSplitView, mVerticalLayoutSourcesCategoriesContainer, 5, 0, 0, 0, true);
    placeSubview(mResultView, mVerticalLayoutResultsContainer, 0, 0, 0, -1, true);
    mLayoutNeedsReset = mVerticalLayoutPreviewContainer->isHidden();
    placeSubview(mPreviewPane, mVerticalLayoutPreviewContainer, 0, 0, 0, 0, true);
    setDivider(mVerticalSecondary, DefaultOr("browserLayoutVerticalResultsSize", 300.0));
    setDivider(mVerticalMain, sourcesSize);
    mVerticalLayoutPreviewContainer->setVisible(!previewCollapsed);
    // Set a second time because showing the preview makes the split view share out its length
    // again, which can move the divider placed above.
    if (!previewCollapsed) setDivider(mVerticalSecondary, DefaultOr("browserLayoutVerticalResultsSize", 300.0));
  } else {
    mLayoutNeedsReset = mHorizontalLayoutPreviewContainer->isHidden();
    placeSubview(mPreviewPane, mHorizontalLayoutPreviewContainer, 0, 0, 0, 0, true);
    placeSubview(mSourcesCatSplitView, mHorizontalLayoutSourcesCategoriesContainer, 0, 0, 0, 0, true);
    placeSubview(mResultView, mHorizontalLayoutResultsContainer, 0, -1, 0, 0, true);
    // This position spans sources and results together. With the fallbacks, 650 here and 250 for
    // the inner divider leave the results about 400, less the handle.
    setDivider(mHorizontalMain, DefaultOr("browserLayoutHorizontalSecondarySize", 650.0));
    setDivider(mHorizontalSecondary, sourcesSize);
    mHorizontalLayoutPreviewContainer->setVisible(!previewCollapsed);
  }
  // A preview that starts out collapsed has no length of its own yet; togglePreview then puts the
  // divider at the stored position when it first shows the preview.
  mResetPreviewSizeOnExpand = previewCollapsed;
  main->update();
  // Reparenting a pane takes the focus from a widget inside it, so the focus is looked at after
  // all the moves.
  fixFirstResponder();
  // Comes last because listeners ask which result view is current and attach to its selection.
  emit layoutChanged();
}

QWidget* SearchTabLayout::currentPreviewContainer() const {
  return mLayout == kVerticalLayout ? mVerticalLayoutPreviewContainer : mHorizontalLayoutPreviewContainer;
}

// Asks isHidden, not isVisible: the latter is also false while the tab or its window is not on
// screen, although the preview is switched on.
bool SearchTabLayout::previewVisible() const {
  const QWidget* container = currentPreviewContainer();
  return container && !container->isHidden();
}

// Hides or shows the preview and, where the window allows it, resizes the window to match. There
// are three ways through: hide and shrink, show in the window as it is, or show and grow.
// mPreviewToggledOff records that this command did the hiding, and mPreviewToggledShrink how much
// the window really gave, so that hiding and showing again returns to the same frame.
void SearchTabLayout::togglePreview() {
  QWidget* container = currentPreviewContainer();
  const bool vertical = mLayout == kVerticalLayout;
  // The split view whose second pane is the preview: the inner one in the vertical layout, the
  // outer one in the horizontal.
  BetterSplitView* split = vertical ? mVerticalSecondary : mHorizontalMain.data();
  const char* sizeKey = vertical ? "browserLayoutVerticalPreviewSize" : "browserLayoutHorizontalPreviewSize";
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  QWidget* window = mTab->window();
  // Only a window of its own, neither maximized nor full screen, grows and shrinks with it.
  const bool resizable = window && window->isWindow() && window->isVisible() &&
                         !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
  if (!container->isHidden()) {
    // Hidden by the command, the preview gives its room back: the window shrinks by it.
    const int size = vertical ? container->height() : container->width();
    container->hide();
    defaults.setDouble(sizeKey, size);
    // Zero, not negative: a window that cannot be resized gives nothing now and must get nothing
    // extra later.
    mPreviewToggledShrink = 0;
    if (resizable) {
      // No further than the window's smallest size: what it gave is what it takes back.
      QRect frame = window->geometry();
      const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
      if (vertical) {
        mPreviewToggledShrink = std::clamp(frame.height() - smallest.height(), 0, size);
        frame.setHeight(frame.height() - mPreviewToggledShrink);  // its top edge stays
      } else {
        // A window 1200 wide with a smallest width of 900 and a preview of 400 gives only 300 and
        // ends at 900; showing the preview again adds 300, back to 1200. A window already below
        // its smallest width gives 0.
        mPreviewToggledShrink = std::clamp(frame.width() - smallest.width(), 0, size);
        frame.setWidth(frame.width() - mPreviewToggledShrink);
      }
      window->setGeometry(frame);
    }
    mPreviewToggledOff = true;
    saveLayout();
    return;
  }
  // A maximized or full-screen window also comes this way after the command hid the preview, which
  // then takes its room from the results.
  if (!mPreviewToggledOff || !resizable) {
    // Collapsed by dragging its divider: shown again in the window as it is.
    container->show();
    if (mResetPreviewSizeOnExpand) {
      setDivider(split, vertical ? DefaultOr("browserLayoutVerticalResultsSize", 300.0)
                                 : DefaultOr("browserLayoutHorizontalSecondarySize", 650.0));
      mResetPreviewSizeOnExpand = false;
    }
    mPreviewToggledOff = false;
    saveLayout();
    return;
  }
  // Shown again after the command hid it: the window grows by the preview's size, inside the
  // screen's free area, and the preview gets that size.
  int size = int(defaults.doubleForKey(sizeKey));
  // No size has been stored for this layout, so the pane's present one has to serve.
  if (size <= 0) size = vertical ? mPreviewPane->height() : mPreviewPane->width();
  // A negative value means that no amount is known, as when the preview was hidden in an earlier
  // tab: only the flag is stored, not the shrink. The window then grows by the whole preview size.
  // A known 0 is respected.
  const int grow = mPreviewToggledShrink >= 0 ? mPreviewToggledShrink : size;
  mPreviewToggledShrink = -1;
  QRect frame = window->geometry();
  // Without a screen the rectangle is invalid and the limits below are skipped.
  const QRect room = window->screen() ? window->screen()->availableGeometry() : QRect();
  if (vertical) {
    frame.setHeight(frame.height() + grow);
    if (room.isValid() && frame.bottom() > room.bottom()) frame.moveBottom(room.bottom());
    if (room.isValid() && frame.top() < room.top()) frame.setTop(room.top());
  } else {
    // The window is first moved back onto the screen and cut only if it is still too wide. On a
    // free area from 0 to 1439, a window at 300 grown to 1400 wide would end at 1699; moved to end
    // at 1439, it starts at 40. Grown to 1500 it would start at -60, so its left edge is set to 0
    // and the width becomes 1440.
    frame.setWidth(frame.width() + grow);
    if (room.isValid() && frame.right() > room.right()) frame.moveRight(room.right());
    if (room.isValid() && frame.left() < room.left()) frame.setLeft(room.left());
  }
  // Shown before the window grows, so that the split view already counts the preview when it
  // shares out the new room.
  container->show();
  window->setGeometry(frame);
  mResetPreviewSizeOnExpand = false;
  const int length = vertical ? split->height() : split->width();
  // The divider is measured from the start of the split view, the preview from its end: a length
  // of 1200, a preview of 400 and a handle of 5 give 795. A preview larger than the split view
  // gives 0.
  setDivider(split, std::max(0, length - size - split->handleWidth()));
  mPreviewToggledOff = false;
  saveLayout();
}

void SearchTabLayout::focusOnSearchField() { mSearchView->setFocus(Qt::OtherFocusReason); }

void SearchTabLayout::fixFirstResponder() {
  // Only when nothing inside the window holds the focus (the window itself has it).
  QWidget* window = mTab->window();
  if (window && window->isVisible() && (!window->focusWidget() || window->focusWidget() == window)) focusOnSearchField();
}

void SearchTabLayout::toggleThumbnailsPopover() {
  if (SearchCenterController* shell = SearchCenterController::sharedInstance())
    shell->setShowThumbnailPopover(!shell->showThumbnailPopover());
}

// Shows whichever result view mResultTableMode names, not only the composite one.
void SearchTabLayout::installCompositeTable() { mResults->showView(mResultTableMode); }

// The two modes are 0 and 1, so the subtraction swaps them.
void SearchTabLayout::toggleLayout() { setLayoutMode(1 - mLayout); }

// Both keys are written at once instead of by the delayed save, which skips a tab that is not
// visible. A table picked by hand is replaced here: going from tall to wide puts the composite
// view in place of the multi-column one.
void SearchTabLayout::setLayoutMode(int layout) {
  mLayout = layout == kVerticalLayout ? kVerticalLayout : kHorizontalLayout;
  UserDefaults::standardUserDefaults().setInteger("browserLayoutMode", mLayout);
  // Unless the grid shows, the result view follows the layout.
  if (mResultTableMode != kThumbnailsTable) mResultTableMode = mLayout == kHorizontalLayout ? kCompositeTable : kMultiColumnTable;
  UserDefaults::standardUserDefaults().setInteger("resultTableMode", mResultTableMode);
  resetLayout();
}

void SearchTabLayout::toggleLayoutWide() { setLayoutMode(kHorizontalLayout); }
void SearchTabLayout::toggleLayoutTall() { setLayoutMode(kVerticalLayout); }
void SearchTabLayout::multiColumnTable() { setResultTableMode(kMultiColumnTable); }
void SearchTabLayout::compactTable() { setResultTableMode(kCompositeTable); }

// Goes through the whole reset, not just the switch of views, because layoutChanged is what lets
// listeners attach to the new view's selection.
void SearchTabLayout::setResultTableMode(int mode) {
  mResultTableMode = mode;
  UserDefaults::standardUserDefaults().setInteger("resultTableMode", mResultTableMode);
  resetLayout();
}

void SearchTabLayout::updateFontSize() {
  mFonts = SearchTabAppearance::currentFonts();
  mSourcesTable->setFont(mFonts.sidebarFont);
  mSourcesTable->setIconSize(mFonts.smallCheckBoxes ? QSize(12, 12) : QSize(16, 16));
  // QTreeView has no setter for the height of its rows, so it is given through the style sheet.
  mSourcesTable->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(mFonts.sidebarRowHeight));
  mResults->applyFonts(mFonts);
}

// With delayed set, this only starts the timer and repaints; the timer calls back without it, and
// that call reads the palette and hands the colors on.
void SearchTabLayout::darkModeChanged(bool delayed) {
  if (delayed) {
    mDarkModeTimer.start();  // the new palette is in effect only then
  } else {
    SearchTabAppearance::excerptColors(mTab->palette(), &mExcerptBaseColor, &mExcerptBoldColor);
    mResults->setExcerptColors(mExcerptBaseColor, mExcerptBoldColor);
  }
  // An item view draws its rows on its viewport, so the viewport is what needs the repaint.
  if (QAbstractItemView* view = mResults->currentResultTable()) view->viewport()->update();
}

// Watches without consuming: the base class returns false, and the tab still handles the event
// itself.
bool SearchTabLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mTab) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::ThemeChange)
      darkModeChanged(true);
    else if (event->type() == QEvent::ApplicationFontChange)
      updateFontSize();
  }
  return QObject::eventFilter(watched, event);
}
