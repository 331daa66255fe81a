#include "search/SearchWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

#include "search/Alerts.h"
#include "search/SearchTab.h"
#include "search/SearchTabBar.h"
#include "search/SearchTabModel.h"
#include "search/SearchWindowToolbar.h"
#include "searchcenter/QVSearch.h"
#include "shell/SearchCenterController.h"
#include "shell/WindowRegistry.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
QString TrMenu(const char* english) { return QCoreApplication::translate("SearchWindow", english); }

std::vector<SearchWindow*> sSearchWindowControllers;

constexpr int kCriterionRowHeight = 33;
constexpr int kDefaultContentMinHeight = 300;
// The templates menu: one fixed item first ("New Template…"), two last (a separator and
// "Edit Templates…"); the templates go between them.
constexpr int kTrailingTemplateItems = 2;

// The tab view: a tab widget over the window's own tab bar.
class TabView : public QTabWidget {
public:
  TabView(SearchTabBar* bar, QWidget* parent) : QTabWidget(parent) {
    setTabBar(bar);
    setDocumentMode(true);
  }
};

// The commands of the window: object name, title, shortcut.
struct ActionSpec {
  const char* name;
  const char* title;
  QKeySequence shortcut;
};
}  // namespace

// ---- the open windows

int SearchWindow::count() { return int(sSearchWindowControllers.size()); }

SearchWindow* SearchWindow::controllerAtIndex(int index) {
  return index >= 0 && index < count() ? sSearchWindowControllers[size_t(index)] : nullptr;
}

void SearchWindow::mergeWindows() {
  if (count() < 2) return;
  SearchWindow* first = controllerAtIndex(0);
  const std::vector<SearchWindow*> others(sSearchWindowControllers.begin() + 1, sSearchWindowControllers.end());
  for (SearchWindow* window : others) {
    QPointer<SearchWindow> guard(window);
    while (guard && guard->tabCount() > 0) first->adoptTab(guard->modelAt(0), -1);
  }
}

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
  connect(mTabs, &QTabWidget::currentChanged, this, [this] {
    // The selected tab's query field takes the keyboard.
    if (SearchTab* tab = selectedSearchTab()) tab->queryField()->setFocus();
    updateWindowTitle();
    validateActions();
    if (mToolbar) mToolbar->validateItems();
  });
  connect(mTabBar, &SearchTabBar::tabDropped, this, [this](SearchTabModel* model, int index) { adoptTab(model, index); });
  connect(mTabBar, &SearchTabBar::tabDraggedOut, this, [this](int index, const QPoint& at) {
    mTabs->setCurrentIndex(index);
    moveTabToNewWindow(at);
  });
  setCentralWidget(mTabs);

  sSearchWindowControllers.push_back(this);
  mHideTabBarForSingleTab = defaults.boolForKey("hideSearchTabBarForSingleTab");
  buildActions();
  createNewTabAndSelect(true);
  mCloseWhenNoTab = true;
  tabCountChanged();

  mToolbar = new SearchWindowToolbar([this](const QString& id, int index) { toolbarAction(id, index); }, this, this);
  addToolBar(Qt::TopToolBarArea, mToolbar);
  buildMenus();
  mDefaultContentMinHeight = kDefaultContentMinHeight;
  mTabs->setMinimumHeight(mDefaultContentMinHeight);
  setMinimumWidth(480);
  resize(960, 640);
  setupTitlebar();
  updateWindowTitle();
}

SearchWindow::~SearchWindow() {
  mClosing = true;
  mCloseWhenNoTab = false;
  std::erase(sSearchWindowControllers, this);
  while (mTabs->count() > 0) delete takeTab(0);
}

void SearchWindow::buildActions() {
  static const ActionSpec kActions[] = {
      {"newTab", "New Tab", QKeySequence::AddTab},
      {"closeTab", "Close Tab", QKeySequence::Close},
      {"selectNextTab", "Select Next Tab", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight)},
      {"selectPreviousTab", "Select Previous Tab", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft)},
      {"moveTabToNewWindow", "Move Tab to New Window", QKeySequence()},
      {"mergeWindows", "Merge All Windows", QKeySequence()},
      {"mergeTabsAnd", "“%1” AND “%2”", QKeySequence()},
      {"mergeTabsOr", "“%1” OR “%2”", QKeySequence()},
      {"mergeTabsAndNot", "“%1” AND NOT “%2”", QKeySequence()},
      {"showTabBar", "Show Tab Bar", QKeySequence()},
      {"toggleTitlebar", "Hide Window Title", QKeySequence()},
      {"toggleCompactToolbar", "Compact Toolbar", QKeySequence()},
  };
  for (const ActionSpec& spec : kActions) {
    auto* a = new QAction(TrMenu(spec.title), this);
    a->setObjectName(spec.name);
    if (!spec.shortcut.isEmpty()) a->setShortcut(spec.shortcut);
    addAction(a);
    mActions << a;
  }
  action("toggleCompactToolbar")->setCheckable(true);
  connect(action("newTab"), &QAction::triggered, this, [this] { createNewTabAndSelect(true); });
  connect(action("closeTab"), &QAction::triggered, this, &SearchWindow::closeSelectedTab);
  connect(action("selectNextTab"), &QAction::triggered, this, &SearchWindow::selectNextTab);
  connect(action("selectPreviousTab"), &QAction::triggered, this, &SearchWindow::selectPreviousTab);
  connect(action("moveTabToNewWindow"), &QAction::triggered, this, [this] { moveTabToNewWindow(); });
  connect(action("mergeWindows"), &QAction::triggered, this, [] { mergeWindows(); });
  connect(action("mergeTabsAnd"), &QAction::triggered, this, [this] { mergeTabsWithOperator(0); });
  connect(action("mergeTabsOr"), &QAction::triggered, this, [this] { mergeTabsWithOperator(1); });
  connect(action("mergeTabsAndNot"), &QAction::triggered, this, [this] { mergeTabsWithOperator(2); });
  connect(action("showTabBar"), &QAction::triggered, this, &SearchWindow::showTabBar);
  connect(action("toggleTitlebar"), &QAction::triggered, this, &SearchWindow::toggleTitlebar);
  connect(action("toggleCompactToolbar"), &QAction::triggered, this, &SearchWindow::toggleCompactToolbar);
  mMergeTabsAndMenuTemplate = action("mergeTabsAnd")->text();
  mMergeTabsOrMenuTemplate = action("mergeTabsOr")->text();
  mMergeTabsAndNotMenuTemplate = action("mergeTabsAndNot")->text();
}

void SearchWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(TrMenu("File"));
  file->addAction(action("newTab"));
  file->addAction(action("closeTab"));

  mTemplatesMenu = new QMenu(QCoreApplication::translate("Toolbar", "Templates"), this);
  mTemplatesMenu->setObjectName("templatesMenu");
  mTemplatesMenu->addAction(TrMenu("New Template…"), this, [this] { forwardToSelectedTab("addTemplate"); });
  mTemplatesMenu->addSeparator();
  mTemplatesMenu->addAction(TrMenu("Edit Templates…"));  // templates are edited in the settings
  connect(mTemplatesMenu, &QMenu::aboutToShow, this, &SearchWindow::fillTemplatesMenu);
  menuBar()->addMenu(mTemplatesMenu);

  QMenu* windowMenu = menuBar()->addMenu(TrMenu("Window"));
  windowMenu->addAction(action("selectNextTab"));
  windowMenu->addAction(action("selectPreviousTab"));
  windowMenu->addAction(action("moveTabToNewWindow"));
  windowMenu->addAction(action("mergeWindows"));
  windowMenu->addSeparator();
  mMergeMenu = windowMenu->addMenu(TrMenu("Merge Tabs"));
  mMergeMenu->setObjectName("mergeMenu");
  mMergeMenu->addAction(action("mergeTabsAnd"));
  mMergeMenu->addAction(action("mergeTabsOr"));
  mMergeMenu->addAction(action("mergeTabsAndNot"));
  connect(mMergeMenu, &QMenu::aboutToShow, this, &SearchWindow::fillMergeMenu);
  windowMenu->addSeparator();
  windowMenu->addAction(action("showTabBar"));
  windowMenu->addAction(action("toggleTitlebar"));
  windowMenu->addAction(action("toggleCompactToolbar"));
  connect(windowMenu, &QMenu::aboutToShow, this, &SearchWindow::validateActions);
  validateActions();
}

QAction* SearchWindow::action(const char* name) const {
  for (QAction* a : mActions)
    if (a->objectName() == QLatin1String(name)) return a;
  return nullptr;
}

// ---- tabs

void SearchWindow::attachTab(SearchTab* tab, SearchTabModel* model, int index, bool select) {
  const int at = mTabs->insertTab(index < 0 ? mTabs->count() : index, tab, tab->getTabName());
  connect(tab, &SearchTab::tabNameChanged, this, [this, tab] {
    const int i = mTabs->indexOf(tab);
    if (i >= 0) mTabs->setTabText(i, tab->getTabName());
    if (tab == mTabs->currentWidget()) updateWindowTitle();
  });
  if (model) {
    connect(model, &SearchTabModel::processingChanged, this, [this, tab](bool processing) {
      const int i = mTabs->indexOf(tab);
      if (i >= 0) mTabs->setTabIcon(i, processing ? style()->standardIcon(QStyle::SP_BrowserReload) : QIcon());
    });
    if (model->isProcessing()) mTabs->setTabIcon(at, style()->standardIcon(QStyle::SP_BrowserReload));
  }
  if (select) mTabs->setCurrentIndex(at);
  tabCountChanged();
}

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
  mTabs->setCurrentIndex((mTabs->currentIndex() + mTabs->count() - 1) % mTabs->count());
}

void SearchWindow::tabCountChanged() {
  const int tabs = mTabs->count();
  mTabBar->setVisible(!(mHideTabBarForSingleTab && tabs == 1));
  validateActions();
  if (mCloseWhenNoTab && tabs == 0 && !mClosing) close();
}

void SearchWindow::adoptTab(SearchTabModel* model, int index) {
  SearchTab* tab = model ? model->tabController() : nullptr;
  if (!tab) return;
  const int here = mTabs->indexOf(tab);
  if (here >= 0) {  // a move within the bar
    if (index >= 0 && index != here) mTabBar->moveTab(here, std::min(index, mTabs->count() - 1));
    mTabs->setCurrentWidget(tab);
    return;
  }
  for (int w = 0; w < count(); ++w) {
    SearchWindow* from = controllerAtIndex(w);
    const int at = from->mTabs->indexOf(tab);
    if (at < 0) continue;
    from->takeTab(at);  // the window left without a tab closes itself
    break;
  }
  attachTab(tab, model, index, true);
  tab->movedToWindow();
  updateWindowTitle();
}

SearchWindow* SearchWindow::moveTabToNewWindow(std::optional<QPoint> topLeft) {
  SearchTab* tab = selectedSearchTab();
  SearchCenterController* shell = SearchCenterController::sharedInstance();
  if (!tab || !shell) return nullptr;
  shell->windows().newSearch();  // a new window, neither recycling a tab nor adding one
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
  SearchTab* left = tabAt(selected - 1);
  SearchTab* right = tabAt(selected);
  SearchTab* merged = createNewTabAndSelect(true);
  merged->mergeTabs(left, right, mergeOperator);
}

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
  if (mDisableWindowWillCloseNotification || mClosing) return;
  mClosing = true;
  // The registry deletes this controller: leave the close event first.
  QPointer<SearchWindow> self(this);
  QMetaObject::invokeMethod(qApp, [self] {
    SearchCenterController* shell = SearchCenterController::sharedInstance();
    if (self && shell) shell->windows().closeSearchWindow(self.data());
  }, Qt::QueuedConnection);
}

void SearchWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && mToolbar) mToolbar->validateItems();
}

void SearchWindow::updateWindowTitle() {
  // The application's name is the title (Qt adds the display name); the tab names it.
  SearchTab* tab = selectedSearchTab();
  const bool hidden = UserDefaults::standardUserDefaults().boolForKey("hideSearchWindowTitlebar");
  setWindowTitle(hidden || !tab ? QString() : tab->getTabName());
}

void SearchWindow::adjustWindowMinHeight() {
  int rows = 0;
  for (int i = 0; i < tabCount(); ++i) rows = std::max(rows, tabAt(i)->countCriteria());
  const int contentMinimum = std::max(0, rows - 1) * kCriterionRowHeight + mDefaultContentMinHeight;
  mTabs->setMinimumHeight(contentMinimum);
  const int minimum = minimumSizeHint().height();
  if (height() >= minimum) return;
  // Grows downwards, within the screen's visible frame.
  QRect frame = geometry();
  frame.setHeight(minimum);
  if (const QScreen* screen = this->screen()) {
    const QRect visible = screen->availableGeometry();
    if (frame.bottom() > visible.bottom()) frame.moveBottom(visible.bottom());
    if (frame.top() < visible.top()) frame.moveTop(visible.top());
  }
  setGeometry(frame);
}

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
  setupTitlebar();
  validateActions();
}

void SearchWindow::toggleCompactToolbar() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setBool("compactToolbar", !defaults.boolForKey("compactToolbar"));
  setupTitlebar();
  validateActions();
}

void SearchWindow::validateActions() {
  if (mActions.isEmpty()) return;
  const bool several = tabCount() >= 2;
  for (const char* name : {"closeTab", "moveTabToNewWindow", "selectNextTab", "selectPreviousTab"})
    action(name)->setEnabled(several);
  action("mergeWindows")->setEnabled(count() >= 2);
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  action("toggleTitlebar")->setText(defaults.boolForKey("hideSearchWindowTitlebar") ? TrMenu("Show Window Title")
                                                                                    : TrMenu("Hide Window Title"));
  action("toggleCompactToolbar")->setChecked(defaults.boolForKey("compactToolbar"));
  action("toggleCompactToolbar")->setEnabled(!mToolbar || mToolbar->isVisibleTo(this));
  action("showTabBar")->setText(mHideTabBarForSingleTab ? TrMenu("Show Tab Bar") : TrMenu("Hide Tab Bar"));
  action("showTabBar")->setEnabled(!several);
}

// ---- toolbar, templates and merge menus

std::optional<bool> SearchWindow::validateToolbarItem(MoreToolbarItem* item) {
  const QString id = item->objectName();
  if (id == "TemplateItemID" || id == "MergeTabsItemID") return true;
  SearchTab* tab = selectedSearchTab();
  if (!tab) return false;
  // The tab validates the rest when it knows the item; an item whose command the tab does
  // not carry out is disabled rather than left to do nothing.
  const int method = tab->metaObject()->indexOfMethod("validateToolbarItemIdentifier(QString)");
  if (method < 0) return tabCarriesOut(id);
  bool enabled = true;
  tab->metaObject()->method(method).invoke(tab, Qt::DirectConnection, Q_RETURN_ARG(bool, enabled), Q_ARG(QString, id));
  return enabled;
}

QList<QByteArray> SearchWindow::tabMethodsFor(const QString& identifier) {
  if (identifier == "zoomItemID") return {"zoomOut()", "zoomActualSize()", "zoomIn()", "zoomAutomatically()"};
  if (identifier == "ScreenLayoutModeItemID") return {"toggleLayoutWide()", "toggleLayoutTall()"};
  if (identifier == "ResultListModeItemID") return {"contactSheetTable()", "multiColumnTable()", "compactTable()"};
  if (identifier == "changePreviewTypeItemID") return {"changePreviewType(int)"};
  return {"toolbarActionWithIdentifier(QString)"};
}

bool SearchWindow::tabCarriesOut(const QString& identifier) const {
  SearchTab* tab = selectedSearchTab();
  if (!tab) return false;
  for (const QByteArray& method : tabMethodsFor(identifier))
    if (tab->metaObject()->indexOfMethod(method.constData()) >= 0) return true;
  return false;
}

void SearchWindow::forwardToSelectedTab(const char* method, int argument) {
  SearchTab* tab = selectedSearchTab();
  if (!tab) return;
  const QMetaObject* meta = tab->metaObject();
  if (argument >= 0) {
    const int index = meta->indexOfMethod(QByteArray(method) + "(int)");
    if (index >= 0) meta->method(index).invoke(tab, Qt::DirectConnection, Q_ARG(int, argument));
    return;
  }
  const int index = meta->indexOfMethod(QByteArray(method) + "()");
  if (index >= 0) meta->method(index).invoke(tab, Qt::DirectConnection);
}

void SearchWindow::toolbarAction(const QString& identifier, int index) {
  SearchTab* tab = selectedSearchTab();
  if (identifier == "TemplateItemID" || identifier == "MergeTabsItemID") {
    QMenu* menu = identifier == "TemplateItemID" ? mTemplatesMenu : mMergeMenu;
    QWidget* button = mToolbar->itemForIdentifier(identifier) ? mToolbar->itemForIdentifier(identifier)->itemWidget() : nullptr;
    menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    return;
  }
  if (!tab) return;
  if (identifier == "zoomItemID") {
    static const char* const kZoom[] = {"zoomOut", "zoomActualSize", "zoomIn", "zoomAutomatically"};
    if (index >= 0 && index < 4) forwardToSelectedTab(kZoom[index]);
    return;
  }
  if (identifier == "ScreenLayoutModeItemID") {
    forwardToSelectedTab(index == 1 ? "toggleLayoutTall" : "toggleLayoutWide");
    return;
  }
  if (identifier == "ResultListModeItemID") {
    static const char* const kModes[] = {"contactSheetTable", "multiColumnTable", "compactTable"};
    if (index >= 0 && index < 3) forwardToSelectedTab(kModes[index]);
    return;
  }
  if (identifier == "changePreviewTypeItemID") {
    forwardToSelectedTab("changePreviewType", std::max(index, 0));
    return;
  }
  const QMetaObject* meta = tab->metaObject();
  const int method = meta->indexOfMethod("toolbarActionWithIdentifier(QString)");
  if (method >= 0) meta->method(method).invoke(tab, Qt::DirectConnection, Q_ARG(QString, identifier));
}

void SearchWindow::fillTemplatesMenu() {
  QList<QAction*> items = mTemplatesMenu->actions();
  for (int i = 1; i < items.size() - kTrailingTemplateItems; ++i) {
    mTemplatesMenu->removeAction(items[i]);
    items[i]->deleteLater();
  }
  const std::vector<QVBookmark*>* templates = sSearchCenterRef ? QVGetBookmarks(sSearchCenterRef, 1) : nullptr;
  if (!templates) return;
  populateMenu(mTemplatesMenu, *templates, mTemplatesMenu->actions().value(1));
}

void SearchWindow::populateMenu(QMenu* menu, const std::vector<QVBookmark*>& templates, QAction* before) {
  for (const QVBookmark* bookmark : templates) {
    if (!bookmark) continue;
    QString title = QString::fromStdString(bookmark->name);
    if (title.isEmpty() && !bookmark->queries.empty()) title = QString::fromStdString(bookmark->queries.front().searchString);
    if (bookmark->kind == 0) {
      auto* submenu = new QMenu(title, menu);
      populateMenu(submenu, bookmark->children);
      QAction* entry = new QAction(title, menu);
      entry->setMenu(submenu);
      menu->insertAction(before, entry);
    } else {
      auto copy = std::make_shared<QVBookmark>(*bookmark);  // the engine's list may change meanwhile
      QAction* entry = new QAction(title, menu);
      connect(entry, &QAction::triggered, this, [this, copy] { executeTemplate(*copy); });
      menu->insertAction(before, entry);
    }
  }
}

void SearchWindow::executeTemplate(const QVBookmark& bookmark) {
  if (SearchTab* tab = selectedSearchTab()) tab->setupWithBookmark(bookmark, true, true, false, true, false);
}

void SearchWindow::fillMergeMenu() {
  const int selected = mTabs->currentIndex();
  QString left = Tr("Tab %1").arg(1), right = Tr("Tab %1").arg(2);
  if (selected > 0) {
    left = tabAt(selected - 1)->getTabName();
    right = tabAt(selected)->getTabName();
  }
  action("mergeTabsAnd")->setText(mMergeTabsAndMenuTemplate.arg(left, right));
  action("mergeTabsOr")->setText(mMergeTabsOrMenuTemplate.arg(left, right));
  action("mergeTabsAndNot")->setText(mMergeTabsAndNotMenuTemplate.arg(left, right));
}

void SearchWindow::installFactory() {
  WindowRegistry::setSearchWindowFactory([] { return std::make_unique<SearchWindow>(); });
}
