/*
 * Runs a preview window: a row of PreviewTabController pages, with title and toolbar following the
 * selected one. openTab() reuses the tab that shows a document or makes a new one, and removeTab()
 * and moveTabToNewWindow() take tabs out; each change in the number of tabs ends in tabsChanged(),
 * which revalidates the commands. The toolbar is lent by its tab, so it must be handed back
 * through showToolbarOf() before that tab leaves mTabs. Closing only accepts the event; a queued
 * call then has the shell's registry drop the window.
 */
#include "preview/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>

#include "PreviewTabView.h"
#include "preview/PreviewTabToolbar.h"
#include "preview/PreviewWindowMenus.h"
#include "shell/SearchCenterController.h"
#include "shell/WindowRegistry.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("SearchPanelController", text); }
QString MainTr(const char* text) { return QCoreApplication::translate("Localizable", text); }

// The list doesn't own the windows: the constructor appends and the destructor removes, so count()
// and controllerAtIndex() see just those alive.
QList<PreviewWindow*>& Registry() {
  static QList<PreviewWindow*> sPreviewWindowControllers;
  return sPreviewWindowControllers;
}
}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent) : QMainWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose, false);  // the shell's registry owns the controller
  Registry().append(this);
  UserDefaults::standardUserDefaults().registerDefaults({{"hidePreviewTabBarForSingleTab", CPropertyList::Bool(true)}});
  // Every window starts hiding the bar of a single tab; "Show Tab Bar" stores the user's choice.
  mHideTabBarForSingleTab = true;
  mTabs = new PreviewTabView(this);
  mTabs->setTabsClosable(true);
  mTabs->setMovable(true);
  mTabs->setDocumentMode(true);
  mTabs->setTabBarAutoHide(mHideTabBarForSingleTab);
  setCentralWidget(mTabs);
  connect(mTabs, &QTabWidget::tabCloseRequested, this, &PreviewWindow::removeTab);
  // The page takes the focus only in the active window; title and toolbar follow the selection in
  // either case.
  connect(mTabs, &QTabWidget::currentChanged, this, [this] {
    if (QWidget* page = mTabs->currentWidget(); page && isActiveWindow()) page->setFocus();
    updateWindowTitleAndToolbar();
  });

  // addAction() on the window makes the shortcut work while no menu is open.
  auto command = [this](const char* title, const QKeySequence& keys, void (PreviewWindow::*slot)()) {
    auto* action = new QAction(Tr(title), this);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    return action;
  };
  // Ctrl+W closes the tab, or the window when it has one tab (each enabled only then).
  mCloseTab = command("Close Tab", QKeySequence::Close, &PreviewWindow::closeTab);
  // Shares its shortcut with mCloseTab. Qt triggers neither of two enabled actions with the same
  // key, so validateMenuItems() must keep exactly one of them enabled.
  mCloseWindow = new QAction(MainTr("Close Window"), this);
  mCloseWindow->setShortcut(QKeySequence::Close);
  connect(mCloseWindow, &QAction::triggered, this, &PreviewWindow::close);
  addAction(mCloseWindow);
  mNextTab = command("Select Next Tab", QKeySequence(Qt::CTRL | Qt::Key_PageDown), &PreviewWindow::selectNextTab);
  mPreviousTab =
      command("Select Previous Tab", QKeySequence(Qt::CTRL | Qt::Key_PageUp), &PreviewWindow::selectPreviousTab);
  mMoveTab = command("Move Tab to New Window", QKeySequence(), &PreviewWindow::moveTabToNewWindow);
  mShowTabBar = command("Show Tab Bar", QKeySequence(), &PreviewWindow::showTabBar);
  // Built after the actions above, because its Window menu is filled with them.
  mMenus = new PreviewWindowMenus(this);
  // 900 × 700 where the screen has the room.
  const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 900, 700);
  resize(std::min(900, room.width()), std::min(700, room.height() - 40));
  validateMenuItems();
  updateWindowTitleAndToolbar();
}

PreviewWindow::~PreviewWindow() {
  Registry().removeOne(this);
  // The toolbar goes back to its tab while the tab can still be found in mTabs.
  showToolbarOf(nullptr);
  // The tabs leave their search tabs before the window's children go.
  for (int i = 0; i < mTabs->count(); ++i)
    if (auto* tab = qobject_cast<PreviewTabController*>(mTabs->widget(i))) tab->closeTab();
}

// The registry makes preview windows through this function and gets each one as a unique_ptr, so
// ownership passes to the caller.
void PreviewWindow::installFactory() {
  WindowRegistry::setPreviewWindowFactory([] { return std::make_unique<PreviewWindow>(); });
}

int PreviewWindow::count() { return int(Registry().size()); }

// value() gives null for an index out of range.
PreviewWindow* PreviewWindow::controllerAtIndex(int index) { return Registry().value(index); }

int PreviewWindow::tabCount() const { return mTabs->count(); }

PreviewTabController* PreviewWindow::selectedPreviewTabController() const {
  return qobject_cast<PreviewTabController*>(mTabs->currentWidget());
}

// The first tab that already shows the document is reused and only searched again. A null search
// string means none was given and leaves the tab's own in place; an empty one is passed on.
PreviewTabController* PreviewWindow::openTab(SearchTab* searchTab, const PreviewDocument& document) {
  for (int i = 0; i < mTabs->count(); ++i) {
    auto* tab = qobject_cast<PreviewTabController*>(mTabs->widget(i));
    if (!tab || !tab->shows(document)) continue;
    mTabs->setCurrentIndex(i);
    if (!document.initialSearchString.isNull()) tab->setSearchString(document.initialSearchString, true);
    if (!document.highlightSearchString.isNull()) tab->setSearchString(document.highlightSearchString, false);
    if (!document.initialSearchString.isNull() || !document.highlightSearchString.isNull()) tab->search();
    showWindow();
    return tab;
  }
  // Adding and filling the tab can signal several changes of name and selection. They are held
  // back until the matching resume, which updates title and toolbar once.
  suspendSettingWindowTitleAndToolbar();
  PreviewTabController* tab = getNewTab(searchTab);
  if (!document.initialSearchString.isNull()) tab->setSearchString(document.initialSearchString, true);
  if (!document.highlightSearchString.isNull()) tab->setSearchString(document.highlightSearchString, false);
  // The first source present wins: url, then rows, then path. A document with none of them leaves
  // the new tab unfilled.
  if (!document.url.isEmpty())
    tab->setPreviewURL(document.url);
  else if (document.rows)
    tab->setPreviewItems(*document.rows);
  else if (!document.path.isEmpty())
    tab->setPreviewFile(document.path, document.sourceID, document.documentID, document.displayName,
                        document.displayPosition);
  resumeSettingWindowTitleAndToolbar();
  showWindow();
  return tab;
}

// The tab is made without a parent; adoptTab() puts it into mTabs, which becomes its owner.
PreviewTabController* PreviewWindow::getNewTab(SearchTab* searchTab) {
  auto* tab = new PreviewTabController(searchTab);
  adoptTab(tab, tab->tabName());
  tab->setFocus();
  return tab;
}

// Serves new tabs and tabs moved from another window. Both connections have this window as
// receiver, which lets moveTabToNewWindow() cut them by receiver alone.
void PreviewWindow::adoptTab(PreviewTabController* tab, const QString& label) {
  connect(tab, &PreviewTabController::toolbarChanged, this, [this, tab] {
    // A change in a tab behind is ignored, since its current toolbar is fetched when it gets
    // selected.
    if (tab == selectedPreviewTabController()) showToolbarOf(tab);
  });
  connect(tab, &PreviewTabController::namesChanged, this, [this, tab] {
    // Looked up at each signal, because tabs are movable and an index kept from the start would go
    // stale. It is -1 once the tab has left this window.
    const int index = mTabs->indexOf(tab);
    if (index < 0) return;
    mTabs->setTabText(index, tab->tabName());
    mTabs->setTabToolTip(index, tab->pathName());
    updateWindowTitleAndToolbar();
  });
  mTabs->setCurrentIndex(mTabs->addTab(tab, label));
  tabsChanged();
}

void PreviewWindow::removeTab(int index) {
  QWidget* page = mTabs->widget(index);
  if (!page) return;
  // Before removeTab(), as showToolbarOf() looks for the toolbar's owner among the tabs still in
  // mTabs.
  if (auto* tab = qobject_cast<PreviewTabController*>(page); tab && mShownToolbar == tab->toolbar())
    showToolbarOf(nullptr);
  // QTabWidget only lets go of the page and doesn't delete it. deleteLater() below waits for the
  // event loop, so a call still running in the page can finish.
  mTabs->removeTab(index);
  if (auto* tab = qobject_cast<PreviewTabController*>(page)) tab->closeTab();
  page->deleteLater();
  tabsChanged();
}

void PreviewWindow::tabsChanged() {
  validateMenuItems();

  // No title or toolbar update is needed for a window about to close.
  if (mTabs->count() == 0 && mCloseWhenNoTab) {
    // After the tab's own close has run to its end.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
    return;
  }
  updateWindowTitleAndToolbar();
}

// Suspensions nest: with a count of 2 the first resume only lowers it to 1, and the second reaches
// 0 and updates. A resume without a suspension does nothing.
void PreviewWindow::resumeSettingWindowTitleAndToolbar() {
  if (mSuspendUpdateWindowTitle <= 0) return;
  if (--mSuspendUpdateWindowTitle == 0) updateWindowTitleAndToolbar();
}

void PreviewWindow::updateWindowTitleAndToolbar() {
  if (mSuspendUpdateWindowTitle > 0) return;
  PreviewTabController* tab = selectedPreviewTabController();
  const QString path = tab ? tab->pathName() : QString();
  const QString name = tab ? tab->tabName() : QString();
  // The title set next takes precedence over the file name Qt would derive from this path.
  setWindowFilePath(path);
  setWindowTitle(!name.isEmpty() ? name : MainTr("Quorval Personal Search"));
  showToolbarOf(tab);
}

// Moves the window's single toolbar place from one tab to another; null empties it. Asking for the
// toolbar already shown changes nothing, so callers may repeat the call freely.
void PreviewWindow::showToolbarOf(PreviewTabController* tab) {
  QToolBar* wanted = tab ? tab->toolbar() : nullptr;
  if (mShownToolbar == wanted) return;
  // removeToolBar() takes the bar out of the layout but leaves it a child of this window, hence
  // the change of parent below.
  if (QToolBar* old = mShownToolbar) {
    removeToolBar(old);
    old->hide();
    // Back to the tab that owns it (it deletes it), else its tab has gone with its window.
    QWidget* owner = nullptr;
    for (int i = 0; i < mTabs->count() && !owner; ++i)
      if (auto* other = qobject_cast<PreviewTabController*>(mTabs->widget(i)); other && other->toolbar() == old)
        owner = other;
    old->setParent(owner);
  }
  mShownToolbar = wanted;
  if (wanted) {
    // Makes the window the bar's parent. show() is needed because an earlier hide() stays in force
    // when a bar is added again.
    addToolBar(Qt::TopToolBarArea, wanted);
    wanted->show();
  }
}

void PreviewWindow::closeTab() {
  if (mTabs->count() < 2) {
    close();
    return;
  }
  removeTab(mTabs->currentIndex());
}

void PreviewWindow::selectNextTab() {
  // Wraps round: with three tabs, index 2 goes to (2 + 1) % 3 = 0. The check keeps the remainder
  // from dividing by zero.
  if (mTabs->count() > 0) mTabs->setCurrentIndex((mTabs->currentIndex() + 1) % mTabs->count());
}

void PreviewWindow::selectPreviousTab() {
  // The count is added first so the sum can't be negative: from index 0 of three, (0 + 3 - 1) % 3
  // = 2.
  if (mTabs->count() > 0) mTabs->setCurrentIndex((mTabs->currentIndex() + mTabs->count() - 1) % mTabs->count());
}

void PreviewWindow::moveTabToNewWindow() {
  SearchCenterController* shell = SearchCenterController::sharedInstance();
  auto* target =
      shell ? dynamic_cast<PreviewWindow*>(shell->windows().getNewOrExistingPreviewWindowController(false)) : nullptr;
  auto* tab = selectedPreviewTabController();
  // Checked before the tab is taken out, so it stays here when there is no shell, no selected tab,
  // or the registry answers with this same window.
  if (!target || !tab || target == this) return;
  showToolbarOf(nullptr);
  mTabs->removeTab(mTabs->currentIndex());
  // adoptTab() of the target makes its own connections. Left in place, these would keep this
  // window reacting to a tab it no longer has, and would double if the tab came back.
  disconnect(tab, &PreviewTabController::namesChanged, this, nullptr);
  disconnect(tab, &PreviewTabController::toolbarChanged, this, nullptr);
  target->adoptTab(tab, tab->tabName());
  target->showWindow();
  tabsChanged();
}

void PreviewWindow::showTabBar() {
  mHideTabBarForSingleTab = !mHideTabBarForSingleTab;
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setBool("hidePreviewTabBarForSingleTab", mHideTabBarForSingleTab);
  mTabs->setTabBarAutoHide(mHideTabBarForSingleTab);
  validateMenuItems();
}

// The bar can only be hidden for a single tab, so its command is off with several. With one tab
// and hiding on it reads "Show Tab Bar"; with two it reads "Hide Tab Bar" and is disabled.
void PreviewWindow::validateMenuItems() {
  const bool several = mTabs->count() >= 2;
  for (QAction* action : {mCloseTab, mNextTab, mPreviousTab, mMoveTab}) action->setEnabled(several);
  mShowTabBar->setEnabled(!several);
  mCloseWindow->setEnabled(!several);
  mShowTabBar->setText(mHideTabBarForSingleTab && !several ? Tr("Show Tab Bar") : Tr("Hide Tab Bar"));
}

void PreviewWindow::showWindow() {
  show();
  raise();
  activateWindow();
}

// Returns nothing, unlike QWidget::close(), whose answer is dropped here.
void PreviewWindow::close() { QMainWindow::close(); }

// A tab that isn't a SearchTab becomes null in the cast and is handed on as null.
void PreviewWindow::openResultRow(SearchTabController* tab, int row, const QString& searchString) {
  PreviewDocument document;
  document.rows = QList<int>{row};
  document.initialSearchString = searchString;
  openTab(dynamic_cast<SearchTab*>(tab), document);
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // mClosing lets only the first close event queue the removal; a second one would ask the
  // registry again.
  if (mDisableWindowWillCloseNotification || mClosing) return;
  mClosing = true;
  // The shell's registry deletes this controller: leave the close event first.
  QPointer<PreviewWindow> self(this);
  // Queued on qApp rather than on the window. The QPointer turns null if the window is destroyed
  // before the call runs, and then nothing is done.
  QMetaObject::invokeMethod(
      qApp,
      [self] {
        SearchCenterController* shell = SearchCenterController::sharedInstance();
        if (self && shell) shell->windows().closePreviewWindow(self.data());
      },
      Qt::QueuedConnection);
}
