// The search window over the real local indexer: tabs made, closed, selected in turn, moved
// to a new window, merged with the engine and gathered from every window; the window's
// commands enabled for its state; the tab bar's widths and drops; the templates menu filled
// from the engine's templates; the minimum height; the toolbar table; the status-200 beep;
// engine signals of a closed tab dropped while the next tab's are delivered.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <memory>
#include <thread>

#include "HarbourWindowsFixture.h"
#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/Alerts.h"
#include "search/CommandRouter.h"
#include "search/IndexStatus.h"
#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/TabSearch.h"
#include "search/SearchTabBar.h"
#include "search/SearchTabCommands.h"
#include "search/SearchTabControllerNotifier.h"
#include "search/SearchTabDefaults.h"
#include "search/SearchTabModel.h"
#include "search/SearchWindow.h"
#include "search/SearchWindowMenus.h"
#include "search/SearchWindowList.h"
#include "search/TemplatesMenu.h"
#include "search/SearchWindowToolbar.h"
#include "shell/ToolbarConfiguration.h"
#include "search/TimerView.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellPaths.h"
#include "toolkit/MoreToolbarItem.h"
#include "toolkit/UserDefaults.h"

namespace {

void Search(SearchTab* tab, const QString& text) {
  tab->queryField()->setText(text);
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
}

// The teardown's engine calls, counted on their way to the real engine.
struct TeardownCalls : SearchEngineCalls {
  int aborts = 0, releases = 0, unregisters = 0;
  TeardownCalls() { SearchEngineCalls::setShared(this); }
  ~TeardownCalls() override { SearchEngineCalls::setShared(nullptr); }
  void abortSearch(QVSearchRef s) override { ++aborts; SearchEngineCalls::abortSearch(s); }
  void releaseSearch(QVSearchRef s) override { ++releases; SearchEngineCalls::releaseSearch(s); }
  void unregisterSourceNotification(QVSearchCenterRef c, void* context) override {
    ++unregisters;
    SearchEngineCalls::unregisterSourceNotification(c, context);
  }
};

}  // namespace

class SearchWindowTest : public QObject, private searchtest::HarbourWindowsFixture {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void tabDefaultsAndTheResultLimit_data();
  void tabDefaultsAndTheResultLimit();
  void tabBarWidths_data();
  void tabBarWidths();
  void tabsAreNamedAndTheCommandsFollowTheirCount();
  void aClosedTabsSignalIsDroppedAndTheNextTabsDelivered();
  void anotherTabsSignalHandsTheResultsToTheirTab();
  void teardownEndsTheEngineSearchOnce();
  void anIncorrectStringBeeps();
  void mergingTwoTabsCombinesTheirResults();
  void theMergeItemsNameTheTabsWhileTheMenuIsClosed();
  void aTabMovesToANewWindowAndWindowsMerge();
  void onlySearchTabsAreDropped();
  void theTemplatesMenuRunsATemplateUnsearched();
  void theMinimumHeightFollowsTheCriteria();
  void theToolbarComesFromItsTable();
  void becomingActiveGivesTheQueryTheKeyboard();

private:
  SearchTab* readyTab(SearchWindow* window, int index = 0) { return checkedTab(window, index, 10000); }
};

void SearchWindowTest::initTestCase() { QVERIFY(startHarbourIndex()); }

void SearchWindowTest::cleanupTestCase() { stopIndex(); }

void SearchWindowTest::tabDefaultsAndTheResultLimit_data() {
  QTest::addColumn<qint64>("stored");
  QTest::addColumn<uint>("limit");
  QTest::newRow("0") << qint64(0) << 5000u;
  QTest::newRow("4999") << qint64(4999) << 4999u;
  QTest::newRow("5000") << qint64(5000) << 5000u;
  QTest::newRow("12000") << qint64(12000) << 5000u;
  QTest::newRow("negative") << qint64(-3) << 5000u;
}

void SearchWindowTest::tabDefaultsAndTheResultLimit() {
  QFETCH(qint64, stored);
  QFETCH(uint, limit);
  QCOMPARE(SearchTabDefaults::maxResults(stored), limit);
  // The layout default follows the width of the main screen.
  auto layout = [](double width) { return *SearchTabDefaults::defaults(width).at("browserLayoutMode").AsInteger(); };
  QCOMPARE(layout(1440.0), int64_t(0));
  QCOMPARE(layout(1439.5), int64_t(1));
  QCOMPARE(layout(-1.0), int64_t(1));
  QCOMPARE(SearchTabDefaults::defaults(1440.0).size(), size_t(15));
}

void SearchWindowTest::tabBarWidths_data() {
  QTest::addColumn<QVariant>("tabWidth");  // invalid: not set
  QTest::addColumn<QString>("style");
  QTest::addColumn<int>("optimum");
  QTest::addColumn<int>("maximum");
  QTest::addColumn<QString>("fit");  // "removed" or "false"
  QTest::newRow("narrow") << QVariant(40) << "" << 75 << 300 << "false";
  QTest::newRow("wide") << QVariant(500) << "" << 500 << 500 << "false";
  QTest::newRow("unset") << QVariant() << "Chrome" << 150 << 300 << "removed";
  QTest::newRow("card") << QVariant() << "Card" << 150 << 300 << "false";
}

void SearchWindowTest::tabBarWidths() {
  QFETCH(QVariant, tabWidth);
  QFETCH(QString, style);
  QFETCH(int, optimum);
  QFETCH(int, maximum);
  QFETCH(QString, fit);
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  if (tabWidth.isValid()) defaults.setInteger("TabWidth", tabWidth.toInt());
  else defaults.removeObjectForKey("TabWidth");
  defaults.setString("TabStyle", style);
  defaults.setBool("TabFitTotalWidth", true);
  const SearchTabBar::Widths widths = SearchTabBar::widthsFromDefaults(defaults);
  QCOMPARE(widths.optimum, optimum);
  QCOMPARE(widths.maximum, maximum);
  QCOMPARE(widths.minimum, 75);
  QCOMPARE(defaults.objectForKey("TabFitTotalWidth") ? QString(defaults.boolForKey("TabFitTotalWidth") ? "true" : "false")
                                                     : QString("removed"),
           fit);
  defaults.removeObjectForKey("TabWidth");
  defaults.removeObjectForKey("TabStyle");
  defaults.removeObjectForKey("TabFitTotalWidth");
}

void SearchWindowTest::tabsAreNamedAndTheCommandsFollowTheirCount() {
  const size_t before = mShell->windows().searchWindows().size();
  SearchWindow* window = newWindow();
  QVERIFY(window);
  QCOMPARE(window->tabs()->tabText(0), QString("Tab 1"));
  QCOMPARE(window->windowTitle(), QString("Tab 1"));
  QVERIFY(!window->tabBar()->isVisibleTo(window));  // hidden for a single tab
  for (const char* name : {"closeTab", "moveTabToNewWindow", "selectNextTab", "selectPreviousTab"})
    QVERIFY2(!window->action(name)->isEnabled(), name);
  QCOMPARE(window->action("showTabBar")->text(), QString("Show Tab Bar"));
  QVERIFY(window->action("showTabBar")->isEnabled());

  window->newTab();
  window->newTab();
  QCOMPARE(window->tabCount(), 3);
  QCOMPARE(window->tabs()->tabText(2), QString("Tab 3"));
  QVERIFY(window->tabBar()->isVisibleTo(window));
  for (const char* name : {"closeTab", "moveTabToNewWindow", "selectNextTab", "selectPreviousTab"})
    QVERIFY2(window->action(name)->isEnabled(), name);
  QVERIFY(!window->action("showTabBar")->isEnabled());
  // Next from the last is the first; previous from the first is the last.
  QCOMPARE(window->tabs()->currentIndex(), 2);
  window->resize(900, 420);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(window, "search-window-tabs"));
  window->selectNextTab();
  QCOMPARE(window->tabs()->currentIndex(), 0);
  window->selectPreviousTab();
  QCOMPARE(window->tabs()->currentIndex(), 2);
  QCOMPARE(window->windowTitle(), QString("Tab 3"));

  // The title toggle names what it will do.
  window->toggleTitlebar();
  QCOMPARE(window->action("toggleTitlebar")->text(), QString("Show Window Title"));
  QCOMPARE(window->windowTitle(), QString());
  window->toggleTitlebar();
  QCOMPARE(window->action("toggleTitlebar")->text(), QString("Hide Window Title"));

  // Closing tabs: the close button's tab, then the only one closes the window.
  window->closeTab(1);
  window->closeTab(0);
  QCOMPARE(window->tabCount(), 1);
  QCOMPARE(window->tabs()->tabText(0), QString("Tab 3"));
  window->closeSelectedTab();
  QTRY_COMPARE(mShell->windows().searchWindows().size(), before);
}

void SearchWindowTest::aClosedTabsSignalIsDroppedAndTheNextTabsDelivered() {
  SearchWindow* window = newWindow();
  window->newTab();
  SearchTab* closing = window->tabAt(0);
  SearchTab* staying = window->tabAt(1);
  SearchTabControllerNotifier& notifier = SearchTabControllerNotifier::shared();
  // Each tab's registration wakes it once to read its sources, and only that fills its source
  // list: once both lists are filled, both wake-up signals have been delivered.
  QTRY_VERIFY_WITH_TIMEOUT(!closing->sourceList()->checkedSources().empty() &&
                               !staying->sourceList()->checkedSources().empty(),
                           10000);
  const int delivered = notifier.deliveredCount(), dropped = notifier.droppedCount();
  // Two signals from an engine thread, queued before the main thread looks at them.
  std::thread engine([&] {
    SearchTabControllerNotifier::searchCallback(nullptr, closing->search(), closing->tabSearch());
    SearchTabControllerNotifier::searchCallback(nullptr, staying->search(), staying->tabSearch());
  });
  engine.join();
  window->closeTab(0);
  QTRY_COMPARE(notifier.deliveredCount() + notifier.droppedCount(), delivered + dropped + 2);
  QCOMPARE(notifier.droppedCount(), dropped + 1);
  QCOMPARE(notifier.deliveredCount(), delivered + 1);
  QCOMPARE(window->tabAt(0), staying);
  window->close();
}

void SearchWindowTest::anotherTabsSignalHandsTheResultsToTheirTab() {
  // The engine queues the searches with new results for every tab alike, so one tab's signal
  // can find another tab's search first (two windows, one still answering a query suggestion).
  SearchWindow* window = newWindow();
  window->newTab();
  SearchTab* other = readyTab(window, 0);
  SearchTab* searching = readyTab(window, 1);
  QVERIFY(other && searching);
  SearchTabControllerNotifier& notifier = SearchTabControllerNotifier::shared();
  // The searching tab hears none of its own signals while its search runs to the end: the
  // engine's entry for it stays queued.
  notifier.unregisterTab(searching->tabSearch());
  Search(searching, "harbour");
  QVERIFY(searching->tabSearch()->searchInProgress());
  const auto finished = [searching] {
    uint8_t done = 0;
    QVCountMatches(searching->search(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &done,
                   nullptr, nullptr);
    return done == 1;
  };
  QTRY_VERIFY_WITH_TIMEOUT(finished(), 30000);
  notifier.registerTab(searching->tabSearch());
  // The other tab's signal comes first (the event loop does not run: the searching tab's own
  // signals wait). The engine queues the entry on its own thread right after the counts it
  // marked finished, hence the repeated signal until it is taken.
  for (int tries = 0; tries < 1000 && searching->matches()->rowCount() == 0; ++tries) {
    other->tabSearch()->searchNotificationCallback();
    if (searching->matches()->rowCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  QCOMPARE(searching->matches()->rowCount(), 3);
  QVERIFY(!searching->tabSearch()->searchInProgress());
  QCOMPARE(searching->resultCountField()->text(), QString("3 items found"));
  QCOMPARE(other->matches()->rowCount(), 0);
  window->close();
}

void SearchWindowTest::teardownEndsTheEngineSearchOnce() {
  SearchWindow* window = newWindow();
  window->newTab();
  SearchTab* tab = readyTab(window, 1);
  QVERIFY(tab);
  TeardownCalls calls;
  window->closeTab(1);
  QCOMPARE(calls.aborts, 1);
  QCOMPARE(calls.releases, 1);
  QCOMPARE(calls.unregisters, 1);
  window->close();
}

void SearchWindowTest::anIncorrectStringBeeps() {
  SearchWindow* window = newWindow();
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  const int beeps = Alerts::beepCount();
  Search(tab, "\"harbour");  // an unclosed quote: status 200
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("Incorrect search string"), 20000);
  QCOMPARE(Alerts::beepCount(), beeps + 1);
  window->close();
}

void SearchWindowTest::mergingTwoTabsCombinesTheirResults() {
  SearchWindow* window = newWindow();
  SearchTab* harbour = readyTab(window);
  QVERIFY(harbour);
  // The first tab selected: nothing to its left, only a beep; the menu names "Tab 1" and "Tab 2".
  int beeps = Alerts::beepCount();
  window->mergeTabsWithOperator(0);
  QCOMPARE(Alerts::beepCount(), beeps + 1);
  QCOMPARE(window->tabCount(), 1);
  window->fillMergeMenu();
  QCOMPARE(window->action("mergeTabsAnd")->text(), QString("“Tab 1” AND “Tab 2”"));

  Search(harbour, "harbour");
  QTRY_COMPARE_WITH_TIMEOUT(harbour->resultCountField()->text(), QString("3 items found"), 20000);
  window->newTab();
  SearchTab* lights = readyTab(window, 1);
  Search(lights, "lights");
  QTRY_COMPARE_WITH_TIMEOUT(lights->resultCountField()->text(), QString("2 items found"), 20000);
  window->fillMergeMenu();
  QCOMPARE(window->action("mergeTabsAndNot")->text(), QString("“harbour” AND NOT “lights”"));

  struct Case {
    uint32_t op;
    const char* name;
    const char* line;
    const char* words;
  };
  const Case cases[] = {{0, "AND", "1 item found", "harbour lights"},
                        {1, "OR", "4 items found", "harbour lights"},
                        {2, "AND NOT", "2 items found", "harbour"},
                        {3, "XOR", "3 items found", "harbour lights"}};
  for (const Case& c : cases) {
    window->tabs()->setCurrentWidget(lights);
    window->mergeTabsWithOperator(c.op);
    SearchTab* merged = window->selectedSearchTab();
    QVERIFY(merged != lights && merged != harbour);
    QCOMPARE(merged->getTabName(), QString(c.name));
    QCOMPARE(merged->tabSearch()->searchString(), QString(c.words));
    QTRY_COMPARE_WITH_TIMEOUT(merged->resultCountField()->text(), QString(c.line), 20000);
    window->closeTab(window->tabs()->indexOf(merged));
  }
  window->close();
}

void SearchWindowTest::theMergeItemsNameTheTabsWhileTheMenuIsClosed() {
  // The menu is never opened here: the titles are what a screen reader or the toolbar's menu
  // reads of the closed menu.
  SearchWindow* window = newWindow();
  SearchTab* harbour = readyTab(window);
  QVERIFY(harbour);
  auto titles = [window] {
    return QStringList{window->action("mergeTabsAnd")->text(), window->action("mergeTabsOr")->text(),
                       window->action("mergeTabsAndNot")->text()};
  };
  auto expected = [](const char* left, const char* right) {
    return QStringList{QString("“%1” AND “%2”").arg(left, right), QString("“%1” OR “%2”").arg(left, right),
                       QString("“%1” AND NOT “%2”").arg(left, right)};
  };
  QCOMPARE(titles(), expected("Tab 1", "Tab 2"));  // one tab: no second one yet
  Search(harbour, "harbour");
  QTRY_COMPARE_WITH_TIMEOUT(harbour->resultCountField()->text(), QString("3 items found"), 20000);
  QCOMPARE(titles(), expected("Tab 1", "Tab 2"));  // still the first tab selected

  window->newTab();
  QCOMPARE(titles(), expected("harbour", "Tab 2"));  // a new tab, not searched yet
  SearchTab* lights = readyTab(window, 1);
  Search(lights, "lights");
  QTRY_COMPARE_WITH_TIMEOUT(titles(), expected("harbour", "lights"), 20000);

  window->tabBar()->moveTab(1, 0);  // "lights" first, and still selected
  QCOMPARE(titles(), expected("Tab 1", "Tab 2"));
  window->tabs()->setCurrentWidget(harbour);
  QCOMPARE(titles(), expected("lights", "harbour"));
  window->closeTab(window->tabs()->indexOf(lights));
  QCOMPARE(titles(), expected("Tab 1", "Tab 2"));
  window->close();
}

void SearchWindowTest::aTabMovesToANewWindowAndWindowsMerge() {
  // From no window at all (those of the tests before are closing).
  for (int i = SearchWindowList::count() - 1; i >= 0; --i) SearchWindowList::at(i)->close();
  QTRY_COMPARE(SearchWindowList::count(), 0);
  SearchWindow* first = newWindow();
  first->newTab();
  SearchTab* moving = readyTab(first, 1);
  QVERIFY(moving);
  Search(moving, "harbour");
  QTRY_COMPARE_WITH_TIMEOUT(moving->resultCountField()->text(), QString("3 items found"), 20000);
  SearchWindow* second = first->moveTabToNewWindow(QPoint(200, 200));
  QVERIFY(second && second != first);
  QCOMPARE(SearchWindowList::count(), 2);
  QCOMPARE(first->tabCount(), 1);
  QCOMPARE(second->tabCount(), 1);
  QCOMPARE(second->tabAt(0), moving);
  QCOMPARE(second->windowTitle(), QString("harbour"));
  // The tab keeps its search, and its status panel follows the new window.
  QCOMPARE(moving->window(), second);
  QCOMPARE(moving->indexStatus()->timerView()->window(), second);
  Search(moving, "lights");
  QTRY_COMPARE_WITH_TIMEOUT(moving->resultCountField()->text(), QString("2 items found"), 20000);

  // Every tab of the later windows goes to the first one; the emptied windows close.
  // Dragged back onto the first window's bar, at its front; then out of every bar.
  emit first->tabBar()->tabDropped(moving->tabModel(), 0);
  QCOMPARE(first->tabAt(0), moving);
  QTRY_COMPARE(SearchWindowList::count(), 1);  // the second window lost its only tab
  emit first->tabBar()->tabDraggedOut(0, QPoint(300, 240));
  QCOMPARE(SearchWindowList::count(), 2);
  QCOMPARE(SearchWindowList::at(1)->tabAt(0), moving);
  QCOMPARE(first->tabCount(), 1);

  QCOMPARE(SearchWindowList::at(0), first);
  SearchTab* stayed = first->tabAt(0);
  SearchWindowList::mergeAll();
  QTRY_COMPARE(SearchWindowList::count(), 1);
  QCOMPARE(first->tabCount(), 2);
  QCOMPARE(first->tabAt(0), stayed);
  QCOMPARE(first->tabAt(1), moving);
  QCOMPARE(moving->indexStatus()->timerView()->window(), first);
  first->close();
  QTRY_COMPARE(SearchWindowList::count(), 0);
}

void SearchWindowTest::onlySearchTabsAreDropped() {
  SearchWindow* window = newWindow();
  QMimeData foreign;
  foreign.setText("a tab");
  QVERIFY(!SearchTabBar::draggedModel(&foreign));
  QMimeData unknown;
  unknown.setData(SearchTabBar::kTabMimeType, QByteArray::number(quintptr(0x1234)));
  QVERIFY(!SearchTabBar::draggedModel(&unknown));
  QMimeData ours;
  ours.setData(SearchTabBar::kTabMimeType, QByteArray::number(quintptr(window->modelAt(0))));
  QCOMPARE(SearchTabBar::draggedModel(&ours), window->modelAt(0));
  QCOMPARE(window->modelAt(0)->tabController(), window->tabAt(0));
  QVERIFY(window->modelAt(0)->hasCloseButton());
  window->close();
}

void SearchWindowTest::theTemplatesMenuRunsATemplateUnsearched() {
  // Templates as the engine keeps them in its settings file: one, and a folder holding one.
  const QString path = ShellPaths::searchCenterSettingsPath();
  QVReadSearchCenterSettings(sSearchCenterRef, path.toUtf8().constData(), nullptr);
  QVWriteSearchCenterSettings(sSearchCenterRef);
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(file.readAll());
  file.close();
  const QString templates =
      "<Templates>"
      "<Bookmark><Kind>1</Kind><Name>Harbour notes</Name><Query><String>harbour</String><Fields>255</Fields>"
      "<SearchOperator>0</SearchOperator><Proximity>1</Proximity><ExactStringIgnoreMask>0</ExactStringIgnoreMask></Query>"
      "<Source><IndexNumber>0</IndexNumber><Kind>2</Kind><Name>!QVCategorySearchSource!IndexedFiles!</Name></Source>"
      "</Bookmark>"
      "<Bookmark><Kind>0</Kind><Name>Work</Name>"
      "<Bookmark><Kind>1</Kind><Name></Name><Query><String>lights</String><Fields>255</Fields>"
      "<SearchOperator>0</SearchOperator><Proximity>1</Proximity><ExactStringIgnoreMask>0</ExactStringIgnoreMask></Query></Bookmark>"
      "</Bookmark></Templates>";
  QRegularExpression existing("<Templates\\s*/>|<Templates>.*</Templates>", QRegularExpression::DotMatchesEverythingOption);
  QVERIFY2(text.contains(existing), qPrintable(text));
  text.replace(existing, templates);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
  file.close();
  QVReadSearchCenterSettings(sSearchCenterRef, path.toUtf8().constData(), nullptr);

  SearchWindow* window = newWindow();
  SearchTab* tab = readyTab(window);
  window->menus()->templatesMenu()->fill();
  window->menus()->templatesMenu()->fill();  // filled anew each time, never twice
  QStringList titles;
  for (QAction* a : window->menus()->templatesMenu()->actions()) titles << (a->isSeparator() ? "-" : a->text());
  // "New Template…" leads, the editor closes the menu.
  QCOMPARE(titles, (QStringList{"New Template…", "Harbour notes", "Work", "-", "Edit Templates…"}));
  const int first = 1;
  QMenu* folder = window->menus()->templatesMenu()->actions().at(first + 1)->menu();
  QVERIFY(folder);
  QCOMPARE(folder->actions().size(), 1);
  QCOMPARE(folder->actions().front()->text(), QString("lights"));  // no name: its first criterion

  // The template's source is checked again, its query shown, and nothing searched.
  QVSourceRef index = tab->sourceList()->checkedSources().front();
  tab->sourceList()->itemForSource(index)->setCheckState(0, Qt::Unchecked);
  QVERIFY(tab->sourceList()->checkedSources().empty());
  window->menus()->templatesMenu()->actions().at(first)->trigger();
  QCOMPARE(tab->queryField()->text(), QString("harbour"));
  QCOMPARE(tab->sourceList()->checkedSources(), std::vector<QVSourceRef>{index});
  // Nothing to wait for: the check is that no search starts within 0.3 s either.
  QTest::qWait(300);
  QVERIFY(!tab->tabSearch()->searchInProgress());
  QCOMPARE(tab->resultCountField()->text(), QString());
  window->close();
}

void SearchWindowTest::theMinimumHeightFollowsTheCriteria() {
  SearchWindow* window = newWindow();
  window->adjustWindowMinHeight();
  QCOMPARE(window->tabs()->minimumHeight(), window->defaultContentMinHeight());
  CriterionRecord row;
  row.fieldTag = 255;
  row.text = "harbour";
  window->newTab();
  window->tabAt(1)->tabSearch()->query().setCriteria({row, row, row, row}, false);
  window->adjustWindowMinHeight();
  QCOMPARE(window->tabs()->minimumHeight(), window->defaultContentMinHeight() + 99);
  QVERIFY(window->height() >= window->minimumSizeHint().height());
  window->close();
}

void SearchWindowTest::theToolbarComesFromItsTable() {
  SearchWindow* window = newWindow();
  SearchWindowToolbar* toolbar = window->toolbar();
  QCOMPARE(toolbar->itemIdentifiers(), SearchWindowToolbar::defaultItemIdentifiers());
  QCOMPARE(SearchWindowToolbar::defaultItemIdentifiers().size(), 18);
  // Every identifier of the sets has its row in the table; the extra items are in neither set.
  for (const QString& id : SearchWindowToolbar::allowedItemIdentifiers())
    if (!id.startsWith("NSToolbar")) QVERIFY2(SearchWindowToolbar::specFor(id), qPrintable(id));
  for (const char* extra : {"ActionItemID", "MergeTabsItemID", "CompendiumItemID", "TwinbrookMatchItemID"}) {
    QVERIFY(SearchWindowToolbar::specFor(extra));
    QVERIFY(!SearchWindowToolbar::allowedItemIdentifiers().contains(extra));
  }
  MoreToolbarItem* templates = toolbar->itemForIdentifier("TemplateItemID");
  QVERIFY(templates);
  QCOMPARE(templates->text(), QString("Templates"));
  QCOMPARE(templates->toolTip(), QString("Search Templates"));
  QCOMPARE(toolbar->itemForIdentifier("SourcesItemID")->toolTip(), QString("Servers"));
  QVERIFY(window->tabCommands().validateToolbarItem(templates).value());
  // The other items are the tab's: zoom acts on the preview, which these tabs lack (the
  // preview's tests zoom).
  MoreToolbarItem* zoom = toolbar->itemForIdentifier("zoomItemID");
  QVERIFY(window->selectedSearchTab()->commandRouter()->commands()->metaObject()->indexOfMethod("zoomIn()") >= 0);
  QVERIFY(!window->tabCommands().validateToolbarItem(zoom).value());
  // A saved configuration is what the next window shows.
  toolbar->setItemIdentifiers({"TemplateItemID", SearchWindowToolbar::kFlexibleSpace, "zoomItemID"});
  SearchWindow* next = newWindow();
  QCOMPARE(next->toolbar()->itemIdentifiers(),
           (QStringList{"TemplateItemID", SearchWindowToolbar::kFlexibleSpace, "zoomItemID"}));
  // Customised as the preview's toolbars are: zoom moved left, Share shown, labels only; an
  // item of the table outside the sets is built when a configuration asks for it.
  auto entry = [](QMenu* menu, const QString& title) -> QAction* {
    for (QAction* a : menu->actions())
      if (a->text() == title) return a;
    return nullptr;
  };
  std::unique_ptr<QMenu> menu(next->toolbar()->customizationMenu("zoomItemID", nullptr));
  QVERIFY(entry(menu.get(), "Move Left"));
  entry(menu.get(), "Move Left")->trigger();
  menu.reset(next->toolbar()->customizationMenu(QString(), nullptr));
  QVERIFY(!entry(menu.get(), "Move Left"));
  entry(menu.get(), "Share")->trigger();
  menu.reset(next->toolbar()->customizationMenu(QString(), nullptr));
  entry(menu.get(), "Text Only")->trigger();
  QCOMPARE(ToolbarConfiguration::displayMode(SearchWindowToolbar::kIdentifier), ToolbarConfiguration::kLabelOnly);
  auto* share = qobject_cast<QToolButton*>(next->toolbar()->itemForIdentifier("ShareItemID")->itemWidget());
  QCOMPARE(share->toolButtonStyle(), Qt::ToolButtonTextOnly);
  QCOMPARE(share->text(), QString("Share"));
  SearchWindow* third = newWindow();
  QCOMPARE(third->toolbar()->itemIdentifiers(),
           (QStringList{"TemplateItemID", "zoomItemID", SearchWindowToolbar::kFlexibleSpace, "ShareItemID"}));
  QCOMPARE(third->toolbar()->displayMode(), ToolbarConfiguration::kLabelOnly);
  third->toolbar()->setItemIdentifiers({"ActionItemID", "NoSuchItemID"});
  QCOMPARE(third->toolbar()->itemIdentifiers(), QStringList{"ActionItemID"});
  QVERIFY(third->toolbar()->itemForIdentifier("ActionItemID"));
  // Restore Default Items.
  menu.reset(third->toolbar()->customizationMenu(QString(), nullptr));
  menu->actions().last()->trigger();
  QCOMPARE(third->toolbar()->itemIdentifiers(), SearchWindowToolbar::defaultItemIdentifiers());
  third->toolbar()->setDisplayMode(ToolbarConfiguration::kIconOnly);
  third->close();
  next->close();
  window->close();
}

void SearchWindowTest::becomingActiveGivesTheQueryTheKeyboard() {
  SearchWindow* window = newWindow();
  window->showWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
  SearchTab* tab = window->tabAt(0);
  if (QWidget* focus = window->focusWidget()) focus->clearFocus();
  QVERIFY(!window->focusWidget());
  // Another window in front, then this one again: the keyboard goes to the query.
  QWidget other;
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
  QTRY_VERIFY(tab->queryField()->hasFocus());
  window->close();
}

QUORVAL_QTEST_MAIN(SearchWindowTest)
#include "SearchWindow_test.moc"
