// The query field's keys under the application object as it runs (QuorvalApp, whose event
// rewrite turns Ctrl+Return into a plain Return), over the real local indexer: Ctrl+Return
// runs the query in a new tab, and a word completion chosen with Return is searched as chosen.
#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "shell/QuorvalApp.h"
#include "shell/SearchCenterController.h"

class SearchKeysInAppTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void ctrlReturnRunsTheQueryInANewTab();
  void aCompletionChosenWithReturnIsSearched();

private:
  SearchTab* readyTab(SearchWindow& window);
  void search(SearchTab* tab, const QString& text, const QString& counted);

  std::unique_ptr<SearchCenterController> mShell;
  QVCollectionRef mCollection = nullptr;
};

void SearchKeysInAppTest::initTestCase() {
  QVERIFY(qobject_cast<QuorvalApp*>(qApp));
  const QString docs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(docs, {
      {"lighthouse.txt", "the lighthouse keeper rows out at night"},
      {"harbour.txt", "the harbour keeper counts the boats"},
      {"shop.txt", "keep the change"},
  }));
  mShell = std::make_unique<SearchCenterController>();
  mCollection = searchtest::LaunchIndexingFolder(*mShell, docs);
  QVERIFY(mCollection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(mCollection, 3), 120000);
  SearchWindow::installFactory();
}

void SearchKeysInAppTest::cleanupTestCase() {
  mShell->applicationWillTerminate();
  mShell.reset();
}

SearchTab* SearchKeysInAppTest::readyTab(SearchWindow& window) {
  window.showWindow();
  SearchTab* tab = window.tabAt(0);
  if (!tab) return nullptr;
  searchtest::WaitFor([&] { return !tab->sourceList()->checkedSources().empty(); }, 10000);
  tab->queryField()->setFocus();
  return tab;
}

// Types the query into the field and presses Return, then waits for the count.
void SearchKeysInAppTest::search(SearchTab* tab, const QString& text, const QString& counted) {
  tab->queryField()->clear();
  QTest::keyClicks(tab->queryField(), text);
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), counted, 20000);
}

void SearchKeysInAppTest::ctrlReturnRunsTheQueryInANewTab() {
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  search(tab, "keeper", "2 items found");
  tab->queryField()->clear();
  QTest::keyClicks(tab->queryField(), "night");
  QTest::keyClick(tab->queryField(), Qt::Key_Return, Qt::ControlModifier);
  QCOMPARE(window.tabCount(), 2);
  QCOMPARE(window.tabs()->currentIndex(), 0);  // opened behind the current tab
  SearchTab* second = window.tabAt(1);
  QTRY_COMPARE_WITH_TIMEOUT(second->resultCountField()->text(), QString("1 item found"), 20000);
  QCOMPARE(second->queryField()->text(), QString("night"));
  QCOMPARE(tab->resultCountField()->text(), QString("2 items found"));  // kept its results

  // A plain Return after it still runs here, in the current tab.
  search(tab, "change", "1 item found");
  QCOMPARE(window.tabCount(), 2);
}

void SearchKeysInAppTest::aCompletionChosenWithReturnIsSearched() {
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  QVERIFY(QTest::qWaitForWindowActive(&window));
  search(tab, "boats", "1 item found");  // completions arrive with a search's notifications
  tab->queryField()->clear();
  QTest::keyClicks(tab->queryField(), "keep");
  QTest::keyClick(tab->queryField(), Qt::Key_F5);  // ask for completions
  QCompleter* completer = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((completer = tab->findChild<QCompleter*>("wordCompleter")) &&
                               completer->popup()->isVisible(),
                           20000);
  QAbstractItemView* popup = completer->popup();
  // Down to "keeper", whatever the engine's order of the words.
  for (int i = 0; i < popup->model()->rowCount() &&
                  popup->currentIndex().data().toString() != QLatin1String("keeper");
       ++i)
    QTest::keyClick(popup, Qt::Key_Down);
  QCOMPARE(popup->currentIndex().data().toString(), QString("keeper"));
  QTest::keyClick(popup, Qt::Key_Return);
  QVERIFY(!popup->isVisible());
  QCOMPARE(tab->queryField()->text(), QString("keeper"));
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("2 items found"), 20000);
  QCOMPARE(window.tabCount(), 1);
}

QUORVAL_QTEST_MAIN_WITH_APP(SearchKeysInAppTest, QuorvalApp)
#include "SearchKeysInApp_test.moc"
