/*
 * A main window that holds search tabs and moves them between windows. Tabs come in through
 * attachTab and leave through takeTab, which make and cut the signal connections, so creating,
 * closing, dragging and merging all build on that pair. Changes in the number of tabs end in
 * tabCountChanged, which refreshes the tab bar and the commands and closes a window left empty.
 * Two flags steer this: mCloseWhenNoTab is off while a window is being filled or emptied on
 * purpose, and mClosing stops a second close once one has begun. The shell's window registry
 * deletes the window, after the close event is over.
 */
#include "search/SearchWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

#include "search/Alerts.h"
#include "search/SearchTab.h"
#include "search/TabSearch.h"
#include "search/SearchTabBar.h"
#include "search/SearchTabModel.h"
#include "search/SearchWindowList.h"
#include "search/SearchWindowMenus.h"
#include "search/SearchWindowToolbar.h"
#include "searchcenter/QVSearch.h"
#include "shell/FolderDrops.h"
#include "shell/SearchCenterController.h"
#include "shell/WindowRegistry.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }


// Added to the minimum height for the second and later criterion rows; see adjustWindowMinHeight.
constexpr int kCriterionRowHeight = 33;
constexpr int kDefaultContentMinHeight = 300;

// The tab view: a tab widget over the window's own tab bar.
class TabView : public QTabWidget {
public:
  // The subclass exists because QTabWidget::setTabBar is protected. The bar has to be set before
  // the first tab is added.
  TabView(SearchTabBar* bar, QWidget* parent) : QTabWidget(parent) {
    setTabBar(bar);
    setDocumentMode(true);
  }
};
}  // namespace

// ---- set-up

SearchWindow::SearchWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("searchWindow");
  setAttribute(Qt::WA_DeleteOnClose, false);  // the registry owns the controller
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.registerDefaults({{"compactToolbar", CPropertyList::Bool(false)},
                             {"hideSearchTabBarForSingleTab", CPropertyList::Bool(true)},
                             {"hideSearchWindowTitlebar", CPropertyList::Bool(false)}});

  mTabBar = new SearchTabBar;
  mTabBar->setWidths(SearchTabBar::widthsFromDefaults(defaults));
  mTabs = new TabView(mTabBar, this);
  connect(mTabs, &QTabWidget::tabCloseRequested, this, &SearchWindow::closeTab);
  // This also runs while the constructor adds the first tab, when the toolbar isn't made yet,
  // hence the check on mToolbar.
  connect(mTabs, &QTabWidget::currentChanged, this, [this] {
    // The selected tab's query field takes the keyboard.
    if (SearchTab* tab = selectedSearchTab()) tab->queryField()->setFocus();
    updateWindowTitle();
    validateActions();
    fillMergeMenu();
    if (mToolbar) mToolbar->validateItems();
  });
  connect(mTabBar, &SearchTabBar::tabDropped, this, [this](SearchTabModel* model, int index) { adoptTab(model, index); });
  connect(mTabBar, &SearchTabBar::tabDraggedOut, this, [this](int index, const QPoint& at) {
    // moveTabToNewWindow moves the selected tab, so the dragged one is selected first.
    mTabs->setCurrentIndex(index);
    moveTabToNewWindow(at);
  });
  // A tab moved within the bar has another tab on its left: the merge items name it.
  connect(mTabBar, &QTabBar::tabMoved, this, [this] { fillMergeMenu(); });
  setCentralWidget(mTabs);

  // The window joins the list before its actions are built, because "Merge All Windows" is enabled
  // by the number of windows listed.
  SearchWindowList::add(this);
  mHideTabBarForSingleTab = defaults.boolForKey("hideSearchTabBarForSingleTab");
  // The actions come before the first tab, whose arrival already validates them and fills the
  // merge titles. Closing on an empty bar is switched on only once that tab is in place.
  buildActions();
  createNewTabAndSelect(true);
  mCloseWhenNoTab = true;
  tabCountChanged();

  mToolbar = new SearchWindowToolbar(&mTabCommands, this);
  connect(mToolbar, &SearchWindowToolbar::actionTriggered, this,
          [this](const QString& identifier, int index) { mTabCommands.toolbarAction(identifier, index); });
  addToolBar(Qt::TopToolBarArea, mToolbar);
  mMenus = new SearchWindowMenus(this);
  // Folders and files dropped on the window open as the shell opens them.
  FolderDrops::install(this);
  // Run again now that the toolbar exists: the compact toolbar command depends on its visibility.
  validateActions();
  mDefaultContentMinHeight = kDefaultContentMinHeight;
  mTabs->setMinimumHeight(mDefaultContentMinHeight);
  setMinimumWidth(480);
  // Wide enough for the six result columns to show whole names beside the excerpt where the
  // screen has the room; 960 × 640 at least, as before.
  QSize size(1120, 700);
  // The lower limit is applied last and wins: with 1000 × 700 available, 90% is 900 × 630 and the
  // window still becomes 960 × 640.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 0.9).expandedTo(QSize(960, 640));
  resize(size);
  setupTitlebar();
  updateWindowTitle();
}

SearchWindow::~SearchWindow() {
  // With mClosing set, takeTab skips tabCountChanged, so emptying the window here neither updates
  // the commands nor calls close() during destruction.
  mClosing = true;
  mCloseWhenNoTab = false;
  SearchWindowList::remove(this);
  while (mTabs->count() > 0) delete takeTab(0);
}

// ---- tabs

void SearchWindow::attachTab(SearchTab* tab, SearchTabModel* model, int index, bool select) {
  // A negative index appends. The slots below look the tab's index up again when they run, because
  // tabs can be moved after this.
  const int at = mTabs->insertTab(index < 0 ? mTabs->count() : index, tab, tab->getTabName());
  connect(tab, &SearchTab::tabNameChanged, this, [this, tab] {
    const int i = mTabs->indexOf(tab);
    if (i >= 0) mTabs->setTabText(i, tab->getTabName());
    if (tab == mTabs->currentWidget()) updateWindowTitle();
    fillMergeMenu();
  });
  // Open, Show in Folder and the other commands on found files follow the selection.
  connect(tab, &SearchTab::selectionFlagsChanged, this, [this, tab] {
    if (tab == mTabs->currentWidget() && mToolbar) mToolbar->validateItems();
  });
  if (model) {
    connect(model, &SearchTabModel::processingChanged, this, [this, tab](bool processing) {
      const int i = mTabs->indexOf(tab);
      if (i >= 0) mTabs->setTabIcon(i, processing ? style()->standardIcon(QStyle::SP_BrowserReload) : QIcon());
    });
    // A tab that arrives while its search runs has already sent its signal, so the icon is set by
    // hand.
    if (model->isProcessing()) mTabs->setTabIcon(at, style()->standardIcon(QStyle::SP_BrowserReload));
  }
  if (select) mTabs->setCurrentIndex(at);
  tabCountChanged();
}

// Detaches the tab without deleting it: the caller owns it afterwards and must attach or delete
// it. Cutting both connections keeps the old window from reacting to a tab that now lives
// elsewhere. Taking the last tab can close this window through tabCountChanged.
SearchTab* SearchWindow::takeTab(int index) {
  SearchTab* tab = tabAt(index);
  if (!tab) return nullptr;
  disconnect(tab, nullptr, this, nullptr);
  if (SearchTabModel* model = tab->tabModel()) disconnect(model, nullptr, this, nullptr);
  mTabs->removeTab(index);
  tab->setParent(nullptr);
  if (!mClosing) tabCountChanged();
  return tab;
}

SearchTab* SearchWindow::createNewTabAndSelect(bool select) {
  auto* tab = new SearchTab;
  auto* model = new SearchTabModel(tab);
  model->setTabController(tab);
  attachTab(tab, model, -1, select);
  // Named after it is attached, so the count includes it: the third tab becomes "Tab 3".
  tab->setDefaultTabName(Tr("Tab %1").arg(mTabs->count()));
  updateWindowTitle();
  return tab;
}

void SearchWindow::closeTab(int index) {
  if (index < 0 || index >= mTabs->count()) return;
  if (mTabs->count() < 2) {  // the only tab: the window goes
    close();
    return;
  }
  SearchTab* tab = takeTab(index);
  // The model lets go of the tab before the tab is deleted, so it can't be left pointing at it.
  if (SearchTabModel* model = tab->tabModel()) model->setTabController(nullptr);
  delete tab;
}

void SearchWindow::closeSelectedTab() { closeTab(mTabs->currentIndex()); }

void SearchWindow::selectNextTab() {
  if (mTabs->count() < 2) return;
  mTabs->setCurrentIndex((mTabs->currentIndex() + 1) % mTabs->count());
}

void SearchWindow::selectPreviousTab() {
  if (mTabs->count() < 2) return;
  // Adding the count first keeps the result from going negative: from tab 0 of 3, (0 + 3 - 1) % 3
  // selects tab 2.
  mTabs->setCurrentIndex((mTabs->currentIndex() + mTabs->count() - 1) % mTabs->count());
}

void SearchWindow::tabCountChanged() {
  const int tabs = mTabs->count();
  // The setting hides the bar only at exactly one tab; with two or more it is shown regardless.
  mTabBar->setVisible(!(mHideTabBarForSingleTab && tabs == 1));
  validateActions();
  fillMergeMenu();
  if (mCloseWhenNoTab && tabs == 0 && !mClosing) close();
}

// Takes over a tab from whichever window holds it, or moves it within this one. A model without a
// tab controller is ignored.
void SearchWindow::adoptTab(SearchTabModel* model, int index) {
  SearchTab* tab = model ? model->tabController() : nullptr;
  if (!tab) return;
  const int here = mTabs->indexOf(tab);
  if (here >= 0) {  // a move within the bar
    // A drop behind the last tab is pulled back to the last place: with 3 tabs, index 3 becomes 2.
    if (index >= 0 && index != here) mTabBar->moveTab(here, std::min(index, mTabs->count() - 1));
    mTabs->setCurrentWidget(tab);
    return;
  }
  for (int w = 0; w < SearchWindowList::count(); ++w) {
    SearchWindow* from = SearchWindowList::at(w);
    const int at = from->mTabs->indexOf(tab);
    if (at < 0) continue;
    from->takeTab(at);  // the window left without a tab closes itself
    break;
  }
  attachTab(tab, model, index, true);
  // Called once the tab is in its new window, so the tab can find that window as its own.
  tab->movedToWindow();
  updateWindowTitle();
}

// Returns null when there is no selected tab, no shell, or the window made is not a SearchWindow.
// If the tab was this window's only one, this window closes as the tab leaves.
SearchWindow* SearchWindow::moveTabToNewWindow(std::optional<QPoint> topLeft) {
  SearchTab* tab = selectedSearchTab();
  SearchCenterController* shell = SearchCenterController::sharedInstance();
  if (!tab || !shell) return nullptr;
  shell->windows().newSearch();  // a new window, neither recycling a tab nor adding one
  // newSearch returns nothing that is used here; the new window is picked up as the last in the
  // registry's list.
  auto* made = dynamic_cast<SearchWindow*>(shell->windows().searchWindows().back().get());
  if (!made) return nullptr;
  // Its own first tab goes, without closing the window meanwhile.
  made->mCloseWhenNoTab = false;
  while (made->tabCount() > 0) {
    SearchTab* first = made->takeTab(0);
    if (SearchTabModel* model = first->tabModel()) model->setTabController(nullptr);
    delete first;
  }
  made->mTabBar->setWidths(mTabBar->widths());
  made->adoptTab(tab->tabModel(), -1);
  // Only now, with the moved tab inside, may an empty bar close the new window again.
  made->mCloseWhenNoTab = true;
  if (topLeft) {
    // The tab's place under the pointer: the left margin less 5 points, the bar's height.
    made->move(*topLeft - QPoint(made->style()->pixelMetric(QStyle::PM_LayoutLeftMargin) - 5, 22));
  }
  made->showWindow();
  return made;
}

void SearchWindow::mergeTabsWithOperator(uint32_t mergeOperator) {
  const int selected = mTabs->currentIndex();
  if (selected <= 0) {
    Alerts::beep();
    return;
  }
  // Both tabs are fetched before the new one is made, because creating it changes the selection.
  // It is appended at the end, so these two stay where they are.
  SearchTab* left = tabAt(selected - 1);
  SearchTab* right = tabAt(selected);
  SearchTab* merged = createNewTabAndSelect(true);
  merged->mergeTabs(left, right, mergeOperator);
}

// Null for an index out of range, as QTabWidget::widget returns null there.
SearchTab* SearchWindow::tabAt(int index) const { return qobject_cast<SearchTab*>(mTabs->widget(index)); }

SearchTabModel* SearchWindow::modelAt(int index) const {
  SearchTab* tab = tabAt(index);
  return tab ? tab->tabModel() : nullptr;
}

int SearchWindow::tabCount() const { return mTabs->count(); }

SearchTab* SearchWindow::selectedSearchTab() const { return qobject_cast<SearchTab*>(mTabs->currentWidget()); }

SearchTabController* SearchWindow::selectedTab() { return selectedSearchTab(); }

// ---- window

void SearchWindow::showWindow() {
  show();
  raise();
  activateWindow();
}

void SearchWindow::close() { QMainWindow::close(); }

void SearchWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // A second close event stops here, so the registry is asked only once.
  if (mDisableWindowWillCloseNotification || mClosing) return;
  mClosing = true;
  // The registry deletes this controller: leave the close event first.
  QPointer<SearchWindow> self(this);
  // The queued call may run after the window is gone by another way; the QPointer is null then and
  // nothing is closed twice.
  QMetaObject::invokeMethod(qApp, [self] {
    SearchCenterController* shell = SearchCenterController::sharedInstance();
    if (self && shell) shell->windows().closeSearchWindow(self.data());
  }, Qt::QueuedConnection);
}

void SearchWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (mToolbar) mToolbar->validateItems();
  // On becoming active the window tells its tabs, including those not selected.
  if (isActiveWindow())
    for (int i = 0; i < tabCount(); ++i) tabAt(i)->windowDidBecomeKey();
}

void SearchWindow::updateWindowTitle() {
  // The application's name is the title (Qt adds the display name); the tab names it.
  SearchTab* tab = selectedSearchTab();
  const bool hidden = UserDefaults::standardUserDefaults().boolForKey("hideSearchWindowTitlebar");
  setWindowTitle(hidden || !tab ? QString() : tab->getTabName());
}

// The tab with the most criterion rows sets the minimum for the whole window: 3 rows give 2 × 33 +
// 300 = 366, while 0 or 1 row gives 300. The window grows if it is too low but is never shrunk
// here.
void SearchWindow::adjustWindowMinHeight() {
  int rows = 0;
  for (int i = 0; i < tabCount(); ++i) rows = std::max(rows, tabAt(i)->tabSearch()->query().countCriteria());
  const int contentMinimum = std::max(0, rows - 1) * kCriterionRowHeight + mDefaultContentMinHeight;
  mTabs->setMinimumHeight(contentMinimum);
  const int minimum = minimumSizeHint().height();
  if (height() >= minimum) return;
  // Grows downwards, within the screen's visible frame.
  QRect frame = geometry();
  frame.setHeight(minimum);
  if (const QScreen* screen = this->screen()) {
    const QRect visible = screen->availableGeometry();
    // The bottom is corrected before the top, so a frame taller than the screen keeps its top
    // edge, with the toolbar, in view and runs over at the bottom.
    if (frame.bottom() > visible.bottom()) frame.moveBottom(visible.bottom());
    if (frame.top() < visible.top()) frame.moveTop(visible.top());
  }
  setGeometry(frame);
}

// Flips and stores the setting; tabCountChanged then applies it to the bar and renames the menu
// item.
void SearchWindow::showTabBar() {
  mHideTabBarForSingleTab = !mHideTabBarForSingleTab;
  UserDefaults::standardUserDefaults().setBool("hideSearchTabBarForSingleTab", mHideTabBarForSingleTab);
  tabCountChanged();
}

void SearchWindow::setupTitlebar() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  if (mToolbar) mToolbar->setCompact(defaults.boolForKey("compactToolbar"));
  updateWindowTitle();
}

void SearchWindow::toggleTitlebar() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setBool("hideSearchWindowTitlebar", !defaults.boolForKey("hideSearchWindowTitlebar"));
  // The setting is written first, since setupTitlebar reads it back from the defaults;
  // validateActions then changes the command's title to match.
  setupTitlebar();
  validateActions();
}

void SearchWindow::toggleCompactToolbar() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setBool("compactToolbar", !defaults.boolForKey("compactToolbar"));
  setupTitlebar();
  validateActions();
}

// Gives the registry the means to make search windows, and with it their ownership. It has to run
// before the shell asks for its first one.
void SearchWindow::installFactory() {
  WindowRegistry::setSearchWindowFactory([] { return std::make_unique<SearchWindow>(); });
}
