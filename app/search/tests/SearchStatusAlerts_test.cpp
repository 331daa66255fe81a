// What a search tab tells of an index with no location at all, over the real local indexer:
// the engine's status 201 becomes the alert naming the index, and the count line stays empty.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/TabSearch.h"
#include "search/SearchWindow.h"
#include "shell/SearchCenterController.h"
#include "toolkit/Alert.h"

// Each of the two tests starts its own shell and indexer, searches from a tab and meets the
// resulting alert in a run hook, whose return value stands for the button pressed. One answers
// with the first button and checks the wording; the other answers with the second and follows it
// into the welcome window. Both wait for a checked source before they press Return, and both let
// the window go before the hook is taken out and the shell terminates.
class SearchStatusAlertsTest : public QObject {
  Q_OBJECT
private slots:
  void nothingIndexedIsAnAlert();
  void chooseFoldersRunsTheAssistant();
};

void SearchStatusAlertsTest::nothingIndexedIsAnAlert() {
  SearchCenterController shell;
  QVERIFY(searchtest::LaunchLocalIndexer(shell));
  QStringList alerts;
  // The hook captures the local list by reference, so it has to be removed before this function
  // returns.
  Alert::setRunHookForTesting([&](Alert& alert) {
    alerts << alert.messageText() + " / " + alert.informativeText();
    return int(Alert::FirstButton);
  });
  {
    SearchWindow window;
    SearchTab* tab = window.tabAt(0);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->sourceList()->checkedSources().empty(), 20000);
    tab->queryField()->setText("harbour");
    QTest::keyClick(tab->queryField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->tabSearch()->searchInProgress(), 20000);
    // The alert gets a wait of its own because it may come after the search is over. A second
    // alert would make the size 2 and fail the comparison.
    QTRY_COMPARE_WITH_TIMEOUT(alerts.size(), 1, 10000);
    QCOMPARE(alerts.front(), QString("No file or folder has been indexed in index “Indexed Files” / "
                                     "Quorval will only find information within indexed folders."));
    QCOMPARE(tab->tabSearch()->lastCounts().status, 201);
    QCOMPARE(tab->resultCountField()->text(), QString());
  }
  Alert::setRunHookForTesting(nullptr);
  shell.applicationWillTerminate();
}

void SearchStatusAlertsTest::chooseFoldersRunsTheAssistant() {
  QApplication::setApplicationDisplayName("Quorval Search");
  SearchCenterController shell;
  QVERIFY(searchtest::LaunchLocalIndexer(shell));  // the assistant counts as run already
  QStringList buttons;
  Alert::setRunHookForTesting([&](Alert& alert) {
    for (QPushButton* b : alert.buttons()) buttons << b->text();
    return int(Alert::SecondButton);
  });
  // The user meets the welcome window and skips it.
  int welcomes = 0;
  QTimer watcher;
  // A timer also fires inside the event loop of a modal window, so Skip can be clicked while the
  // test itself is held up.
  connect(&watcher, &QTimer::timeout, this, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->windowTitle() != "Welcome to Quorval Search") continue;
      ++welcomes;
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == "Skip") b->click();
    }
  });
  watcher.start(50);
  {
    SearchWindow window;
    SearchTab* tab = window.tabAt(0);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->sourceList()->checkedSources().empty(), 20000);
    tab->queryField()->setText("harbour");
    QTest::keyClick(tab->queryField(), Qt::Key_Return);
    // The counter goes up at each tick that sees the window, not once per window. If Skip left it
    // open, the tick 50 ms later would make the count 2.
    QTRY_VERIFY_WITH_TIMEOUT(welcomes == 1 && !shell.firstTimeRunning(), 30000);
    QCOMPARE(buttons, (QStringList{"OK", "Choose Folders…"}));
  }
  Alert::setRunHookForTesting(nullptr);
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN(SearchStatusAlertsTest)
#include "SearchStatusAlerts_test.moc"
