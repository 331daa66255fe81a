// Pictures of the menus whose items go to the selected tab, under a real X server, after a
// search over the real local indexer: the View menu with the tab's layouts, result lists,
// dates and index status, its Columns submenu, the Bookmarks menu with a saved bookmark, the
// Templates menu and the templates editor. Kept in build/screenshots/ to be looked at.
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "LocalIndexFixture.h"
#include "ResultRowsFixture.h"
#include "qtestsupport/PictureCheck.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/SearchBookmarks.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "search/TemplatesEditor.h"
#include "search/TemplatesMenu.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"

class TabMenusScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void menusOfTheTab();

private:
  // Opens the bar's menu `name` (and, when given, its submenu) and takes the whole screen.
  void shootMenu(SearchWindow& window, const char* name, const char* picture, const char* submenu = nullptr);
};

void TabMenusScreenshotTest::shootMenu(SearchWindow& window, const char* name, const char* picture,
                                       const char* submenu) {
  auto* menu = window.findChild<QMenu*>(name);
  QVERIFY(menu);
  window.menuBar()->setActiveAction(menu->menuAction());
  QVERIFY(QTest::qWaitForWindowExposed(menu));
  QWidget* shown = menu;
  if (submenu) {
    auto* sub = window.findChild<QMenu*>(submenu);
    QVERIFY(sub);
    menu->setActiveAction(sub->menuAction());
    sub->popup(menu->mapToGlobal(menu->actionGeometry(sub->menuAction()).topRight()));
    QVERIFY(QTest::qWaitForWindowExposed(sub));
    shown = sub;
  }
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE_IN(qtestsupport::SaveScreenShot(picture), qtestsupport::ScreenRegion(shown));
  if (submenu) shown->hide();
  menu->hide();
  QTest::qWait(100);
}

void TabMenusScreenshotTest::menusOfTheTab() {
  const QString docs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(docs, {
                                               {"alpha.txt", "the harbour lights at night"},
                                               {"beta.txt", "a walk along the harbour wall"},
                                           }));
  SearchCenterController shell;
  SearchWindow::installFactory();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(shell, docs);
  QVERIFY(collection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 2), 120000);
  shell.windows().closeAll();  // the pictures show this window alone
  SearchWindow window;
  window.resize(1000, 640);
  window.showWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  SearchTab* tab = window.tabAt(0);
  QVERIFY(searchtest::WaitFor([&] { return !tab->sourceList()->checkedSources().empty(); }, 20000));
  QVERIFY(searchtest::SearchFor(tab, "harbour", "2 items found"));
  QVERIFY(SearchBookmarks::addSearchOfTab(tab, SearchBookmarks::kBookmarks, "Harbour walks"));
  QVBookmark night;
  night.name = "Night lights";
  night.queries.push_back(QVQuery{"lights night", 255, 4, 0, 0});
  night.defaultTemplate = true;
  QVBookmark names = night;
  names.name = "Names only";
  names.queries.front().searchFields = 2;
  names.defaultTemplate = false;
  QVSetBookmarks(sSearchCenterRef, SearchBookmarks::kTemplates, {night, names});

  shootMenu(window, "viewMenu", "tab-menus-view");
  shootMenu(window, "viewMenu", "tab-menus-view-columns", "columnsMenu");
  shootMenu(window, "bookmarksMenu", "tab-menus-bookmarks");
  shootMenu(window, "templatesMenu", "tab-menus-templates");

  TemplatesEditor editor(SearchBookmarks::kTemplates, &window);
  editor.show();
  QVERIFY(QTest::qWaitForWindowExposed(&editor));
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&editor, "tab-menus-edit-templates"));
  editor.reject();
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN(TabMenusScreenshotTest)
#include "TabMenus_screenshot_test.moc"
