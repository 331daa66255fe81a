// The window's menu items that go to the selected tab, over the real local indexer: each is
// enabled, checked and titled for the tab's state as its menu opens (the column items by the
// table's columns, the index status item by the panel, "Add Search Bookmark" once a search
// completed), carried out through the tab's router, and disabled when no one carries it out;
// the validation table's answers for the selection and the rows.
#include "search/MenuValidation.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

#include "HarbourWindowsFixture.h"
#include "ResultRowsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/CommandRouter.h"
#include "search/MatchesModel.h"
#include "search/MatchesTable.h"
#include "search/ResultSorter.h"
#include "search/ResultViews.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchTabCommands.h"
#include "search/IndexStatusDrawer.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "search/TabMenuState.h"
#include "search/SearchWindowMenus.h"
#include "search/TabMenus.h"
#include "shell/SearchCenterController.h"

namespace {
QMenu* MenuNamed(SearchWindow& window, const char* name) { return window.findChild<QMenu*>(name); }

// What the user sees as a menu opens.
void Open(QMenu* menu) { emit menu->aboutToShow(); }
}  // namespace

class MenuValidationTest : public QObject, private searchtest::HarbourWindowsFixture {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void theViewAndBookmarkItemsFollowTheTab();
  void theTableAnswersForTheSelection_data();
  void theTableAnswersForTheSelection();
  void aCommandNoOneCarriesOutIsDisabled();
};

void MenuValidationTest::initTestCase() {
  QVERIFY(startIndex({
      {"alpha.txt", "the harbour lights at night"},
      {"beta.txt", "a walk along the harbour wall"},
  }));
}

void MenuValidationTest::cleanupTestCase() { stopIndex(); }

void MenuValidationTest::theViewAndBookmarkItemsFollowTheTab() {
  SearchWindow window;
  window.showWindow();
  SearchTab* tab = window.tabAt(0);
  QVERIFY(searchtest::WaitFor([&] { return !tab->sourceList()->checkedSources().empty(); }, 20000));
  TabMenus* menus = window.menus()->tabMenus();
  QMenu* view = MenuNamed(window, "viewMenu");
  QMenu* columns = MenuNamed(window, "columnsMenu");
  QMenu* bookmarks = MenuNamed(window, "bookmarksMenu");
  QVERIFY(view && columns && bookmarks);

  // Before any search: no bookmark can be made of it.
  Open(bookmarks);
  QAction* add = menus->item("addBookmark");
  QCOMPARE(add->text(), QString("Add Search Bookmark"));
  QVERIFY(!add->isEnabled());
  QVERIFY(searchtest::SearchFor(tab, "harbour", "2 items found"));
  Open(bookmarks);
  QVERIFY(add->isEnabled());

  // Columns: "rank" enabled and ticked as the table shows it, "name" never hidden.
  Open(columns);
  QAction* rank = menus->item("customizeColumns", MatchesModel::RankColumn);
  QAction* name = menus->item("customizeColumns", MatchesModel::NameColumn);
  MatchesTable* table = tab->matchesTable();
  QVERIFY(rank->isEnabled() && rank->isCheckable());
  QCOMPARE(rank->isChecked(), !table->isColumnHidden(MatchesModel::RankColumn));
  QCOMPARE(rank->text(), table->model()->headerData(MatchesModel::RankColumn, Qt::Horizontal).toString());
  QVERIFY(!name->isEnabled());
  const bool rankShown = rank->isChecked();
  rank->trigger();
  QCOMPARE(table->isColumnHidden(MatchesModel::RankColumn), rankShown);
  Open(columns);
  QCOMPARE(rank->isChecked(), !rankShown);
  rank->trigger();  // as it was

  // The index status item says what it will do, and does it.
  Open(view);
  QAction* status = menus->item("toggleIndexStatus");
  const bool visible = tab->layoutManager()->indexStatusPanel()->visible();
  QCOMPARE(status->text(), visible ? QString("Hide Index Status") : QString("Show Index Status"));
  status->trigger();
  QCOMPARE(tab->layoutManager()->indexStatusPanel()->visible(), !visible);
  Open(view);
  QCOMPARE(status->text(), visible ? QString("Show Index Status") : QString("Hide Index Status"));

  // Layout, result view and dates: one item ticked of each group, the one chosen.
  struct Choice {
    const char* selector;
    const char* others[2];
    std::function<bool()> done;
  };
  const Choice choices[] = {
      {"toggleLayoutTall", {"toggleLayoutWide", nullptr}, [&] { return tab->layoutManager()->layout() == 1; }},
      {"toggleLayoutWide", {"toggleLayoutTall", nullptr}, [&] { return tab->layoutManager()->layout() == 0; }},
      {"contactSheetTable",
       {"multiColumnTable", "compactTable"},
       [&] { return tab->layoutManager()->resultTableMode() == 2; }},
      {"compactTable",
       {"multiColumnTable", "contactSheetTable"},
       [&] { return tab->layoutManager()->resultTableMode() == 1; }},
      {"multiColumnTable",
       {"compactTable", "contactSheetTable"},
       [&] { return tab->layoutManager()->resultTableMode() == 0; }},
      {"useCreationDates",
       {"useModificationDates", nullptr},
       [&] { return tab->resultViews()->resultSorter()->activeDateKind() == 1; }},
      {"useModificationDates",
       {"useCreationDates", nullptr},
       [&] { return tab->resultViews()->resultSorter()->activeDateKind() == 0; }},
  };
  // The date column says which dates it shows.
  auto dateTitle = [&] { return table->model()->headerData(MatchesModel::DateColumn, Qt::Horizontal).toString(); };
  QCOMPARE(dateTitle(), QString("Date"));
  for (const Choice& c : choices) {
    menus->item(c.selector)->trigger();
    QVERIFY2(c.done(), c.selector);
    Open(view);
    QVERIFY2(menus->item(c.selector)->isChecked() && menus->item(c.selector)->isEnabled(), c.selector);
    for (const char* other : c.others)
      if (other) QVERIFY2(!menus->item(other)->isChecked(), other);
    if (QByteArray(c.selector) == "useCreationDates") QCOMPARE(dateTitle(), QString("Creation Date"));
  }
  QCOMPARE(dateTitle(), QString("Date"));
  window.close();
}

void MenuValidationTest::theTableAnswersForTheSelection_data() {
  QTest::addColumn<QString>("selector");
  QTest::addColumn<int>("selected");  // rows selected, from the first row on
  QTest::addColumn<int>("first");     // the first selected row
  QTest::addColumn<bool>("accessible");
  QTest::addColumn<bool>("enabled");
  QTest::newRow("open: reachable files") << "contextOpen" << 2 << 0 << true << true;
  QTest::newRow("open: a file out of reach") << "contextOpen" << 2 << 0 << false << false;
  QTest::newRow("copy path: any file") << "contextCopyPath" << 1 << 0 << false << true;
  QTest::newRow("copy path: nothing selected") << "contextCopyPath" << 0 << -1 << false << false;
  QTest::newRow("rename: one file") << "rename" << 1 << 0 << true << true;
  QTest::newRow("rename: two files") << "rename" << 2 << 0 << true << false;
  QTest::newRow("move to bin") << "moveToTrash" << 3 << 0 << true << true;
  QTest::newRow("duplicates: never") << "contextTwinbrook" << 1 << 0 << true << false;
  QTest::newRow("next: a row below") << "nextFoundFile" << 1 << 3 << true << true;
  QTest::newRow("next: the last row") << "nextFoundFile" << 1 << 4 << true << false;
  QTest::newRow("next: two rows") << "nextFoundFile" << 2 << 0 << true << false;
  QTest::newRow("previous: the first row") << "previousFoundFile" << 1 << 0 << true << false;
  QTest::newRow("previous: a row above") << "previousFoundFile" << 1 << 2 << true << true;
  QTest::newRow("undo: never") << "undo" << 1 << 0 << true << false;
}

void MenuValidationTest::theTableAnswersForTheSelection() {
  QFETCH(QString, selector);
  QFETCH(int, selected);
  QFETCH(int, first);
  QFETCH(bool, accessible);
  QFETCH(bool, enabled);
  TabMenuState state;
  state.rowCount = 5;
  state.selectedRowCount = selected;
  state.firstSelectedRow = first;
  state.someFileSelected = selected > 0;
  state.singleFileSelected = selected == 1;
  state.someFileSelectedAndAllAreAccessible = selected > 0 && accessible;
  QAction item(selector);
  item.setObjectName(selector);
  QCOMPARE(MenuValidation::validateMenuItem(state, &item), std::optional<bool>(enabled));
}

void MenuValidationTest::aCommandNoOneCarriesOutIsDisabled() {
  SearchWindow window;
  SearchTab* tab = window.tabAt(0);
  CommandRouter* router = tab->commandRouter();
  QAction item;
  item.setObjectName("noSuchCommand");
  QVERIFY(!router->validateMenuItem(&item));
  QVERIFY(!item.isEnabled());
  QVERIFY(!router->respondsToSelector("noSuchCommand"));
  QVERIFY(!router->performSelector("noSuchCommand"));
  // A command of the tab goes to the tab, with the item's tag when it takes one.
  QVERIFY(router->respondsToSelector("customizeColumns"));
  QCOMPARE(router->targetForSelector("customizeColumns"), router->commands());
  const bool hidden = tab->matchesTable()->isColumnHidden(MatchesModel::SizeColumn);
  QVERIFY(router->performSelector("customizeColumns", MatchesModel::SizeColumn));
  QCOMPARE(tab->matchesTable()->isColumnHidden(MatchesModel::SizeColumn), !hidden);
  QVERIFY(router->performSelector("customizeColumns", MatchesModel::SizeColumn));
  // Without a preview, a text view's command has no one to go to.
  QVERIFY(!router->respondsToSelector("selectAll"));
  QCOMPARE(router->targetForSelector("toggleTextOnly"), static_cast<QObject*>(tab));
}

QUORVAL_QTEST_MAIN(MenuValidationTest)
#include "MenuValidation_test.moc"
