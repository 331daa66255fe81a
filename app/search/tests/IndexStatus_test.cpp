// The index status panel: the idle and indexing panes for each state, the size texts with a
// temporary copy and a paused compaction, and the refresh schedule of its TimerView.
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "search/IndexStatus.h"
#include "shell/CompactStatusText.h"
#include "search/TimerView.h"
#include "toolkit/FileSizeFormatter.h"

// The text tests feed made-up figures straight to showProgress, so they need no indexer. The
// TimerView tests need real windows, since the interval depends on which window is visible and
// active.
class IndexStatusTest : public QObject {
  Q_OBJECT
private slots:
  void indexingPaneTexts_data();
  void indexingPaneTexts();
  void idlePaneTexts();
  void compactStatusTexts();
  void timerViewFollowsItsWindow();
  void aPanelMovedWithItsTabFollowsTheNewWindow();
};

// Every state here is above 100 and must bring up the indexing pane. The bar has no known extent
// when the total is 0 or is exceeded by the done count, and in the second case the text drops its
// "of" part: 12 done of 10 reads "12 files".
void IndexStatusTest::indexingPaneTexts_data() {
  QTest::addColumn<int>("state");
  QTest::addColumn<int>("subState");
  QTest::addColumn<int>("total");
  QTest::addColumn<int>("done");
  QTest::addColumn<int>("remaining");
  QTest::addColumn<QString>("activity");
  QTest::addColumn<bool>("indeterminate");
  QTest::addColumn<QString>("files");
  QTest::addColumn<bool>("duration");
  QTest::newRow("content, nothing counted") << 201 << 0 << 0 << 0 << 30 << "Indexing content…" << true << "" << false;
  QTest::newRow("names") << 200 << 0 << 2000 << 150 << 0 << "Indexing file names…" << false << "150 files of 2,000" << false;
  QTest::newRow("done beyond total") << 202 << 0 << 10 << 12 << 0 << "Updating…" << true << "12 files" << false;
  QTest::newRow("finishing, sorting") << 203 << 1 << 10 << 5 << 90 << "Finishing… (sorting index)" << false << "5 files of 10" << true;
  QTest::newRow("processing, optimizing") << 204 << 2 << 10 << 5 << 0 << "Processing… (optimizing index)" << false << "5 files of 10" << false;
  // A state without a text of its own leaves the activity blank, but the file count is still
  // shown.
  QTest::newRow("unknown state") << 250 << 0 << 10 << 5 << 0 << "" << false << "5 files of 10" << false;
}

void IndexStatusTest::indexingPaneTexts() {
  QFETCH(int, state);
  QFETCH(int, subState);
  QFETCH(int, total);
  QFETCH(int, done);
  QFETCH(int, remaining);
  QFETCH(QString, activity);
  QFETCH(bool, indeterminate);
  QFETCH(QString, files);
  QFETCH(bool, duration);
  IndexStatus panel;
  QVIndexingProgress p;
  p.state = state;
  p.subState = subState;
  p.total = total;
  p.done = done;
  p.remainingSeconds = remaining;
  panel.showProgress(p);
  QVERIFY(panel.showsIndexingPane());
  QCOMPARE(panel.indexingStatus()->text(), activity);
  // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a share
  // done.
  QCOMPARE(panel.indexingProgressIndic()->maximum() == 0, indeterminate);
  QCOMPARE(panel.indexingProgress()->text(), files);
  // Only the presence of a duration is checked, not its wording.
  QCOMPARE(!panel.indexingDuration()->text().isEmpty(), duration);
}

// One panel goes through all the steps, because the last one checks what is kept from the step
// before. Keep their order.
void IndexStatusTest::idlePaneTexts() {
  IndexStatus panel;
  QVIndexingProgress p;
  p.state = 100;
  p.documentCount = 12345;
  p.indexSizeKiB = 2048;
  p.lastUpdate = 0;
  panel.showProgress(p);
  QVERIFY(!panel.showsIndexingPane());
  QCOMPARE(panel.idleStatus()->text(), QString("Idle"));
  QCOMPARE(panel.idleItems()->text(), QString("12,345"));
  QCOMPARE(panel.idleDate()->text(), QString());  // never updated: no 1 January 1970
  // Kept as the plain size text, to compare with once the temporary copy and the pause are gone.
  const QString size = panel.idleIndexSize()->text();
  QVERIFY(!size.contains("temporary"));

  p.compactCopySizeKiB = 1024;
  p.compactStatus = 4;
  p.lastUpdate = 1767000000;
  panel.showProgress(p);
  // The progress figures are in KiB and the formatter is given bytes, hence the factor 1024. The
  // reason in the last brackets is the text of compact status 4.
  QCOMPARE(panel.idleIndexSize()->text(),
           QString("%1 (+ %2 temporary) (compact paused: Your disk is almost full.)")
               .arg(FileSizeFormatter::stringForFileSize(2048 * 1024), FileSizeFormatter::stringForFileSize(1024 * 1024)));
  QVERIFY(!panel.idleDate()->text().isEmpty());

  p.compactCopySizeKiB = 0;
  p.compactStatus = 6;  // adds nothing
  panel.showProgress(p);
  QCOMPARE(panel.idleIndexSize()->text(), size);

  // State 1 is a problem to report, yet it stays in the idle pane and replaces the "Idle" text.
  p.state = 1;
  panel.showProgress(p);
  QCOMPARE(panel.idleStatus()->text(), QString("Disk full"));
  p.state = 0;  // keeps the previous idle text
  panel.showProgress(p);
  QCOMPARE(panel.idleStatus()->text(), QString("Disk full"));
  QVERIFY(!panel.showsIndexingPane());
}

void IndexStatusTest::compactStatusTexts() {
  QCOMPARE(CompactStatusText::compactStatusDescription(3), QString("Machine is busy"));
  QCOMPARE(CompactStatusText::compactStatusDescription(4), QString("Your disk is almost full."));
  QCOMPARE(CompactStatusText::compactStatusDescription(5), QString("Running on battery"));
  QCOMPARE(CompactStatusText::compactStatusDescription(7), QString("Another index is busy"));
  // Codes without a text give a null string, not just an empty one; the size text above relies on
  // code 6 adding nothing.
  QVERIFY(CompactStatusText::compactStatusDescription(6).isNull());
  QVERIFY(CompactStatusText::compactStatusDescription(0).isNull());
}

namespace {
struct RefreshCounter : TimerView::Delegate {
  int refreshes = 0;
  void refresh() override { ++refreshes; }
};
}  // namespace

void IndexStatusTest::timerViewFollowsItsWindow() {
  // Declared before the windows so that it is destroyed after them: the view belongs to a window
  // by then and holds a pointer to this delegate.
  RefreshCounter counter;
  int& refreshes = counter.refreshes;
  QMainWindow main, other;
  auto* view = new TimerView(&counter);
  QCOMPARE(refreshes, 1);  // once when made
  // Here the view itself gets a new parent, so it notices the move without a call to
  // windowMayHaveChanged.
  main.setCentralWidget(view);
  QCOMPARE(refreshes, 2);  // and when it moves to a window
  QCOMPARE(view->currentInterval(), -1.0);  // hidden: none
  main.show();
  main.activateWindow();
  // Activation arrives through the event loop, so the interval is polled rather than compared at
  // once.
  QTRY_COMPARE(view->currentInterval(), 1.0);  // the active window: every second
  other.show();
  other.activateWindow();
  QTRY_COMPARE(view->currentInterval(), 15.0);  // visible, not active
  main.hide();
  QTRY_COMPARE(view->currentInterval(), -1.0);
  main.show();
  main.activateWindow();
  QTRY_COMPARE(view->currentInterval(), 1.0);
  // Counted only once the interval is back to one second, so the three seconds below leave room
  // for a timer tick.
  const int before = refreshes;
  QTRY_VERIFY_WITH_TIMEOUT(refreshes > before, 3000);
  // Stopping wins over the window's state: the window is still visible, yet no interval is left.
  view->stop();
  QCOMPARE(view->currentInterval(), -1.0);
}

void IndexStatusTest::aPanelMovedWithItsTabFollowsTheNewWindow() {
  // The panel sits inside a page; the page (not the panel) moves to another window.
  RefreshCounter counter;
  int& refreshes = counter.refreshes;
  QMainWindow first, second;
  auto* page = new QWidget;
  auto* view = new TimerView(&counter, page);
  first.setCentralWidget(page);
  // Qt sends a parent change only to the widget that is moved, here the page, so the view inside
  // it has to be told.
  view->windowMayHaveChanged();
  first.show();
  first.activateWindow();
  QTRY_COMPARE(view->currentInterval(), 1.0);
  second.show();
  QVERIFY(QTest::qWaitForWindowExposed(&second));
  // No events are processed between this line and the comparison below, so a timer tick cannot add
  // to the count and the one extra refresh comes from the call.
  const int before = refreshes;
  // Takes the page out of the first window without deleting it, so that the second can own it.
  first.takeCentralWidget();
  second.setCentralWidget(page);
  view->windowMayHaveChanged();
  QCOMPARE(refreshes, before + 1);  // at once
  QCOMPARE(view->window(), &second);
  second.activateWindow();
  QTRY_COMPARE(view->currentInterval(), 1.0);
  // If the view still followed the first window, this would keep the interval at 1 second.
  first.activateWindow();
  QTRY_COMPARE(view->currentInterval(), 15.0);  // follows the new window, not the old one
  view->windowMayHaveChanged();                 // same window: nothing
  QCOMPARE(refreshes, before + 1);
}

// The test class is declared in this source file, so its moc output has to be included here, after
// the class.
QUORVAL_QTEST_MAIN(IndexStatusTest)
#include "IndexStatus_test.moc"
