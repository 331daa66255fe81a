// SearchWindow: its commands: the window's actions and menus and their validation, the
// toolbar's actions and validation, the templates and merge menus.
#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPointer>
#include <QApplication>
#include <memory>

#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "shell/ShellWindows.h"
#include "search/SearchWindowList.h"
#include "search/SearchWindowToolbar.h"
#include "search/TabMenus.h"
#include "search/TemplatesMenu.h"
#include "searchcenter/QVSearch.h"
#include "shell/LocalIndex.h"
#include "shell/SearchCenterController.h"
#include "shell/FolderDrops.h"
#include "shell/ShellMenus.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
QString TrMenu(const char* english) { return QCoreApplication::translate("SearchWindow", english); }

QString TrApp(const char* english) { return QCoreApplication::translate("SearchCenterController", english); }


// "Quit Quorval Search": one action for every window, so that its application-wide shortcut
// is never ambiguous; an ordinary quit (the shell ends the engine and its local indexer).
QAction* ApplicationQuitAction() {
  static QPointer<QAction> sQuit;
  if (!sQuit) {
    sQuit = new QAction(TrApp("Quit Quorval Search"), qApp);
    sQuit->setObjectName("quit");
    sQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    sQuit->setShortcutContext(Qt::ApplicationShortcut);
    sQuit->setMenuRole(QAction::QuitRole);
    QObject::connect(sQuit, &QAction::triggered, qApp, [] {
      if (SearchCenterController* shell = SearchCenterController::sharedInstance()) {
        shell->terminate();
      } else {
        QCoreApplication::quit();
      }
    });
  }
  return sQuit;
}

// The preferences edit the local index's settings: without one they have nothing to show.
bool PreferencesAvailable() { return LocalIndex::collection() != nullptr; }

// The commands of the window: object name, title, shortcut.
struct ActionSpec {
  const char* name;
  const char* title;
  QKeySequence shortcut;
};
}  // namespace

// ---- the window's commands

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
      {"openFolder", "Search in Folder…", QKeySequence::Open},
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
  connect(action("mergeWindows"), &QAction::triggered, this, [] { SearchWindowList::mergeAll(); });
  connect(action("mergeTabsAnd"), &QAction::triggered, this, [this] { mergeTabsWithOperator(0); });
  connect(action("mergeTabsOr"), &QAction::triggered, this, [this] { mergeTabsWithOperator(1); });
  connect(action("mergeTabsAndNot"), &QAction::triggered, this, [this] { mergeTabsWithOperator(2); });
  connect(action("showTabBar"), &QAction::triggered, this, &SearchWindow::showTabBar);
  connect(action("toggleTitlebar"), &QAction::triggered, this, &SearchWindow::toggleTitlebar);
  connect(action("toggleCompactToolbar"), &QAction::triggered, this, &SearchWindow::toggleCompactToolbar);
  connect(action("openFolder"), &QAction::triggered, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, TrMenu("Search in Folder"));
    if (SearchCenterController* shell = SearchCenterController::sharedInstance(); shell && !folder.isEmpty()) {
      shell->searchInFolder(folder);
    }
  });
  auto* preferences = new QAction(TrApp("Preferences…"), this);
  preferences->setObjectName("preferences");
  preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  preferences->setMenuRole(QAction::PreferencesRole);
  addAction(preferences);
  mActions << preferences;
  connect(preferences, &QAction::triggered, this, [] {
    SearchCenterController* shell = SearchCenterController::sharedInstance();
    if (shell && PreferencesAvailable()) shell->getPreferences();
  });
  mMergeTabsAndMenuTemplate = action("mergeTabsAnd")->text();
  mMergeTabsOrMenuTemplate = action("mergeTabsOr")->text();
  mMergeTabsAndNotMenuTemplate = action("mergeTabsAndNot")->text();
  fillMergeMenu();
}

void SearchWindow::buildMenus() {
  // The application's menus in their usual order: application, File, Edit, View, Go, Tools,
  // Indexing, Window, Help; the shell makes the application-wide ones.
  QMenu* application = ShellMenus::applicationMenu(this);
  menuBar()->addMenu(application);
  application->addSeparator();
  application->addAction(action("preferences"));
  // The window of every server and index, with each index's settings pane.
  QAction* indexes = application->addAction(TrApp("Manage Indexes…"), this, [] {
    if (IndexManagementOpener* opener = IndexManagementOpener::installed()) opener->openIndexManagement();
  });
  indexes->setObjectName("settings");
  connect(application, &QMenu::aboutToShow, indexes, [indexes] { indexes->setEnabled(IndexManagementOpener::installed()); });
  application->addSeparator();
  application->addAction(ApplicationQuitAction());
  addAction(ApplicationQuitAction());
  // The item is shown disabled without a local index; the shortcut stays live between two
  // showings, its handler checks again.
  connect(application, &QMenu::aboutToShow, this, [this] { action("preferences")->setEnabled(PreferencesAvailable()); });
  connect(application, &QMenu::aboutToHide, this, [this] { action("preferences")->setEnabled(true); });

  QMenu* file = menuBar()->addMenu(TrMenu("File"));
  file->setObjectName("fileMenu");
  file->addAction(action("newTab"));
  file->addAction(action("closeTab"));
  file->addSeparator();
  file->addAction(action("openFolder"));
  connect(file, &QMenu::aboutToShow, this, &SearchWindow::validateActions);

  menuBar()->addMenu(ShellMenus::editMenu(this));

  mTabMenus = new TabMenus(this);
  QMenu* view = menuBar()->addMenu(TrMenu("View"));
  view->setObjectName("viewMenu");
  view->addAction(action("showTabBar"));
  view->addAction(action("toggleTitlebar"));
  view->addAction(action("toggleCompactToolbar"));
  mTabMenus->addViewItems(view);
  connect(view, &QMenu::aboutToShow, this, &SearchWindow::validateActions);

  menuBar()->addMenu(ShellMenus::goMenu(this));
  mBookmarksMenu = mTabMenus->buildBookmarksMenu();
  menuBar()->addMenu(mBookmarksMenu);

  mTemplatesMenu = new TemplatesMenu(QCoreApplication::translate("Toolbar", "Templates"), 1, this);
  mTemplatesMenu->setObjectName("templatesMenu");
  mTabMenus->addTemplateItems(mTemplatesMenu);
  connect(mTemplatesMenu, &TemplatesMenu::templateChosen, this, [this](const QVBookmark& bookmark) {
    if (SearchTab* tab = selectedSearchTab()) tab->setupWithBookmark(bookmark, true, true, false, true, false);
  });
  menuBar()->addMenu(mTemplatesMenu);

  menuBar()->addMenu(ShellMenus::toolsMenu(this));
  menuBar()->addMenu(ShellMenus::indexingMenu(this));

  QMenu* windowMenu = menuBar()->addMenu(TrMenu("Window"));
  windowMenu->setObjectName("windowMenu");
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
  connect(windowMenu, &QMenu::aboutToShow, this, &SearchWindow::validateActions);

  menuBar()->addMenu(ShellMenus::helpMenu(this));
  ShellMenus::addProgressGear(menuBar());
  // Folders and files dropped on the window open as the shell opens them.
  FolderDrops::install(this);
  validateActions();
}

QAction* SearchWindow::action(const char* name) const {
  for (QAction* a : mActions)
    if (a->objectName() == QLatin1String(name)) return a;
  return nullptr;
}

void SearchWindow::validateActions() {
  if (mActions.isEmpty()) return;
  const bool several = tabCount() >= 2;
  for (const char* name : {"closeTab", "moveTabToNewWindow", "selectNextTab", "selectPreviousTab"})
    action(name)->setEnabled(several);
  action("mergeWindows")->setEnabled(SearchWindowList::count() >= 2);
  // A merge combines the tab left of the selected one with it: the first tab has none.
  for (const char* name : {"mergeTabsAnd", "mergeTabsOr", "mergeTabsAndNot"}) action(name)->setEnabled(mTabs->currentIndex() > 0);
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  action("toggleTitlebar")->setText(defaults.boolForKey("hideSearchWindowTitlebar") ? TrMenu("Show Window Title")
                                                                                    : TrMenu("Hide Window Title"));
  action("toggleCompactToolbar")->setChecked(defaults.boolForKey("compactToolbar"));
  action("toggleCompactToolbar")->setEnabled(!mToolbar || mToolbar->isVisibleTo(this));
  action("showTabBar")->setText(mHideTabBarForSingleTab ? TrMenu("Show Tab Bar") : TrMenu("Hide Tab Bar"));
  action("showTabBar")->setEnabled(!several);
}

// ---- toolbar, templates and merge menus

void SearchWindow::fillMergeMenu() {
  // The titles are kept filled at every change of the tabs, not only as the menu opens: the
  // items are read (by a screen reader, through the toolbar's menu) while the menu is closed,
  // and their titles as made hold only the placeholders.
  if (!action("mergeTabsAnd") || mMergeTabsAndMenuTemplate.isEmpty()) return;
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
