/*
 * Builds the menu bar of one search window, from left to right, out of the window's named actions,
 * the shell's shared menus and the items that TabMenus contributes. The constructor's call order
 * is both the visible menu order and a dependency chain, because later steps use menus and helpers
 * that earlier ones created. Item state is not tracked continuously: handlers on aboutToShow
 * refresh it just before a menu opens. The quit action is the exception to per-window ownership,
 * as one instance is shared by all windows.
 */
#include "search/SearchWindowMenus.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "search/TabMenus.h"
#include "search/TemplatesMenu.h"
#include "search/TextRecognitionJobs.h"
#include "searchcenter/QVSearch.h"
#include "shell/LocalIndex.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellMenus.h"
#include "shell/ShellWindows.h"

namespace {
QString TrMenu(const char* english) { return QCoreApplication::translate("SearchWindow", english); }
QString TrApp(const char* english) { return QCoreApplication::translate("SearchCenterController", english); }

// "Quit Quorval Search": one action for every window, so that its application-wide shortcut
// is never ambiguous; an ordinary quit (the shell ends the engine and its local indexer).
QAction* ApplicationQuitAction() {
  // The action belongs to qApp, and the QPointer turns null when it is destroyed, so a later call
  // creates a new action instead of returning a dangling pointer.
  static QPointer<QAction> sQuit;
  if (!sQuit) {
    sQuit = new QAction(TrApp("Quit Quorval Search"), qApp);
    sQuit->setObjectName("quit");
    sQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    sQuit->setShortcutContext(Qt::ApplicationShortcut);
    sQuit->setMenuRole(QAction::QuitRole);
    QObject::connect(sQuit, &QAction::triggered, qApp, [] {
      // Without a shell controller, quitting goes straight to Qt's own event loop exit.
      if (SearchCenterController* shell = SearchCenterController::sharedInstance()) {
        shell->terminate();
      } else {
        QCoreApplication::quit();
      }
    });
  }
  return sQuit;
}
}  // namespace

// The window is passed as QObject parent, so this object and the connections that use it as
// context end with the window.
SearchWindowMenus::SearchWindowMenus(SearchWindow* window) : QObject(window), mWindow(window) {
  QMenuBar* bar = window->menuBar();
  addApplicationMenu();
  addFileMenu();
  bar->addMenu(ShellMenus::editMenu(window));
  // TabMenus has to exist before addViewMenu() and addTemplatesMenu(), which both dereference it,
  // and has to come after addFileMenu(), which sets the mFileMenu it extends here.
  mTabMenus = new TabMenus(window);
  mTabMenus->addFileItems(mFileMenu);
  addViewMenu();
  bar->addMenu(ShellMenus::goMenu(window));
  mBookmarksMenu = mTabMenus->buildBookmarksMenu();
  bar->addMenu(mBookmarksMenu);
  addTemplatesMenu();
  bar->addMenu(ShellMenus::toolsMenu(window));
  bar->addMenu(ShellMenus::indexingMenu(window));
  addWindowMenu();
  bar->addMenu(ShellMenus::helpMenu(window));
  ShellMenus::addProgressGear(bar);
}

// A local index collection is the whole condition; the Preferences item is enabled from this
// result each time the application menu opens.
bool SearchWindowMenus::preferencesAvailable() { return LocalIndex::collection() != nullptr; }

void SearchWindowMenus::addApplicationMenu() {
  QMenu* application = ShellMenus::applicationMenu(mWindow);
  mWindow->menuBar()->addMenu(application);
  application->addSeparator();
  QAction* preferences = mWindow->action("preferences");
  application->addAction(preferences);
  // The window of every server and index, with each index's settings pane.
  QAction* indexes = application->addAction(TrApp("Manage Indexes…"), this, [] {
    // The opener is looked up at click time, not captured, so one installed or removed after the
    // menu was built is respected.
    if (IndexManagementOpener* opener = IndexManagementOpener::installed()) opener->openIndexManagement();
  });
  indexes->setObjectName("settings");
  // Using the action as context object drops the connection when the action is destroyed, so the
  // captured pointer cannot outlive it.
  connect(application, &QMenu::aboutToShow, indexes, [indexes] { indexes->setEnabled(IndexManagementOpener::installed()); });
  application->addSeparator();
  application->addAction(ApplicationQuitAction());
  // The shared action is attached to the window as well as to the menu, so its shortcut does not
  // depend on the menu alone. Both calls receive the same instance, which is what keeps Ctrl+Q
  // unambiguous.
  mWindow->addAction(ApplicationQuitAction());
  // The item is shown disabled without a local index; the shortcut stays live between two
  // showings, its handler checks again.
  connect(application, &QMenu::aboutToShow, preferences, [preferences] { preferences->setEnabled(preferencesAvailable()); });
  // Enabling the item again on hide matters because a disabled QAction also ignores its shortcut;
  // without this, one showing without an index would leave the shortcut dead.
  connect(application, &QMenu::aboutToHide, preferences, [preferences] { preferences->setEnabled(true); });
}

void SearchWindowMenus::addFileMenu() {
  QMenu* file = mWindow->menuBar()->addMenu(TrMenu("File"));
  file->setObjectName("fileMenu");
  file->addAction(mWindow->action("newTab"));
  file->addAction(mWindow->action("closeTab"));
  file->addSeparator();
  file->addAction(mWindow->action("openFolder"));
  // The window brings its actions up to date before the menu appears; the View and Window menus
  // are connected the same way.
  connect(file, &QMenu::aboutToShow, mWindow, &SearchWindow::validateActions);
  // Kept because the constructor hands this menu to TabMenus afterwards, which appends its own
  // items below the ones added here.
  mFileMenu = file;
}

void SearchWindowMenus::addViewMenu() {
  QMenu* view = mWindow->menuBar()->addMenu(TrMenu("View"));
  view->setObjectName("viewMenu");
  view->addAction(mWindow->action("showTabBar"));
  view->addAction(mWindow->action("toggleTitlebar"));
  view->addAction(mWindow->action("toggleCompactToolbar"));
  mTabMenus->addViewItems(view);
  connect(view, &QMenu::aboutToShow, mWindow, &SearchWindow::validateActions);
}

void SearchWindowMenus::addTemplatesMenu() {
  mTemplatesMenu = new TemplatesMenu(QCoreApplication::translate("Toolbar", "Templates"), 1, mWindow);
  mTemplatesMenu->setObjectName("templatesMenu");
  mTabMenus->addTemplateItems(mTemplatesMenu);
  connect(mTemplatesMenu, &TemplatesMenu::templateChosen, this, [this](const QVBookmark& bookmark) {
    // The target is the tab selected when a template is chosen, not when the menu was built; with
    // no selected tab the choice has no effect.
    if (SearchTab* tab = mWindow->selectedSearchTab()) tab->setupWithBookmark(bookmark, true, true, false, true, false);
  });
  mWindow->menuBar()->addMenu(mTemplatesMenu);
}

void SearchWindowMenus::addWindowMenu() {
  QMenu* windowMenu = mWindow->menuBar()->addMenu(TrMenu("Window"));
  windowMenu->setObjectName("windowMenu");
  windowMenu->addAction(mWindow->action("selectNextTab"));
  windowMenu->addAction(mWindow->action("selectPreviousTab"));
  windowMenu->addAction(mWindow->action("moveTabToNewWindow"));
  windowMenu->addAction(mWindow->action("mergeWindows"));
  windowMenu->addSeparator();
  // Stored in a member because the toolbar's Merge Tabs button pops up this same submenu.
  mMergeMenu = windowMenu->addMenu(TrMenu("Merge Tabs"));
  mMergeMenu->setObjectName("mergeMenu");
  mMergeMenu->addAction(mWindow->action("mergeTabsAnd"));
  mMergeMenu->addAction(mWindow->action("mergeTabsOr"));
  mMergeMenu->addAction(mWindow->action("mergeTabsAndNot"));
  // The submenu gets its own connection, since it is filled when it opens itself, independently of
  // the validation done for the parent Window menu.
  connect(mMergeMenu, &QMenu::aboutToShow, mWindow, &SearchWindow::fillMergeMenu);
  connect(windowMenu, &QMenu::aboutToShow, mWindow, &SearchWindow::validateActions);
  addTextRecognitionProgressItems(windowMenu);
}

void SearchWindowMenus::addTextRecognitionProgressItems(QMenu* windowMenu) {
  // Shown only while a job runs: they bring its progress panel back.
  const std::pair<const char*, TextRecognitionJobs::Job> items[] = {
      {"Text Recognition Progress", TextRecognitionJobs::RecognizePdfFiles},
      {"Conversion to PDF Progress", TextRecognitionJobs::ConvertImages},
  };
  QAction* separator = windowMenu->addSeparator();
  QList<QAction*> progress;
  for (const auto& [title, job] : items) {
    QAction* item = windowMenu->addAction(TrMenu(title));
    item->setObjectName(job == TextRecognitionJobs::ConvertImages ? "showPDFConverterProgressWindow"
                                                                   : "showPDFOCRProgressWindow");
    // The init-capture copies the job into the lambda, which outlives the loop variable; the jobs
    // object is looked up again on each click.
    connect(item, &QAction::triggered, this, [job = job] {
      if (TextRecognitionJobs* jobs = TextRecognitionJobs::installed()) jobs->showProgressWindow(job);
    });
    progress << item;
  }
  // Captures the separator and the action list by value, because the connected handler runs long
  // after this function has returned.
  auto update = [separator, progress] {
    TextRecognitionJobs* jobs = TextRecognitionJobs::installed();
    bool any = false;
    for (int i = 0; i < progress.size(); ++i) {
      // Position 0 is tested as Job(0) and position 1 as Job(1). With no jobs object installed,
      // nothing counts as running and both items are hidden.
      const bool running = jobs && jobs->isRunning(TextRecognitionJobs::Job(i));
      progress[i]->setVisible(running);
      any = any || running;
    }
    // The separator follows the items: it is visible if at least one job runs, so no stray line is
    // left at the end of the menu.
    separator->setVisible(any);
  };
  // Sets the state once now, so the items are right even before the menu is first opened.
  update();
  connect(windowMenu, &QMenu::aboutToShow, this, update);
}
