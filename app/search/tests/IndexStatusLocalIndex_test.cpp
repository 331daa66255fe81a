// The index status panel of a search tab over the real local indexer: one refresh shows the
// indexer's answer to that refresh, not the figures of the refresh before (a panel that lagged
// one refresh behind went on saying "Indexing content… 0 files of 1" beside the results of an
// index that had just finished).
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/IndexStatus.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "search/TimerView.h"

namespace {
// A folder of `count` small text files.
QString WriteFolder(const QString& name, int count) {
  const QString folder = qtestsupport::TestRoot() + "/" + name;
  for (int i = 0; i < count; ++i) {
    const QString sub = QString("%1/s%2").arg(folder).arg(i / 500);
    QDir().mkpath(sub);
    QFile file(QString("%1/note %2.txt").arg(sub).arg(i));
    if (file.open(QIODevice::WriteOnly)) file.write(QString("note %1 about the harbour\n").arg(i).toUtf8());
  }
  return folder;
}

// What the engine last heard of the index: its state and the end of its last update.
struct Reported {
  int32_t state = 0, lastUpdate = 0;
};
Reported IndexProgress(QVCollectionRef collection) {
  QVIndexingProgress progress;
  QVGetIndexingProgress(collection, &progress);
  return {progress.state, progress.lastUpdate};
}
}  // namespace

class IndexStatusLocalIndexTest : public QObject {
  Q_OBJECT
private slots:
  void aRefreshShowsTheAnswerToItsOwnRequest();
};

void IndexStatusLocalIndexTest::aRefreshShowsTheAnswerToItsOwnRequest() {
  SearchCenterController shell;
  SearchWindow::installFactory();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(shell, WriteFolder("first", 1));
  QVERIFY(collection);
  QVERIFY(searchtest::WaitFor([&] { return searchtest::IndexedAtLeast(collection, 1); }, 120000));
  {
    SearchWindow window;
    window.resize(900, 600);
    window.show();
    IndexStatus* panel = window.tabAt(0)->indexStatus();
    QTRY_VERIFY_WITH_TIMEOUT(panel->idleStatus()->text() == "Idle" && !panel->showsIndexingPane(), 10000);

    // The panel's own schedule ends: only the refresh below asks the indexer from here on.
    panel->timerView()->stop();
    QTest::qWait(1200);  // nothing to wait for: the check is that the panel does not change by itself
    QCOMPARE(panel->showsIndexingPane(), false);
    QTRY_VERIFY_WITH_TIMEOUT(IndexProgress(collection).lastUpdate > 0, 20000);  // the first update's dated end
    const int32_t firstEnd = IndexProgress(collection).lastUpdate;
    // A second location of thousands of files: the indexer is busy with it for seconds.
    searchtest::AddIndexedLocation(collection, WriteFolder("second", 6000));
    // Refreshed as soon as the indexer says it is busy (a fixed wait could see it done).
    QVERIFY(searchtest::WaitFor(
        [&] {
          QVIndexingProgress progress;
          QVGetIndexingProgress(collection, &progress);
          return progress.state > 100;
        },
        60000));
    panel->refresh();
    // The panel's schedule is stopped: no other refresh comes, so whatever it shows from here
    // is the answer to this one (the wait is a ceiling for a busy machine, not a window).
    QTRY_VERIFY_WITH_TIMEOUT(panel->showsIndexingPane(), 20000);
    qInfo("while indexing: %s %s", qPrintable(panel->indexingStatus()->text()),
          qPrintable(panel->indexingProgress()->text()));
    QVERIFY(!panel->indexingStatus()->text().isEmpty());
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "index-status-answer-to-refresh"));

    // Once the indexer is idle again, one refresh brings the idle pane back.
    QVERIFY(searchtest::WaitFor([&] { return searchtest::IndexedAtLeast(collection, 6001); }, 300000));
    // Idle as the index reports it: its update's end dated after the first one's (a pause
    // between the names and the contents is idle too, but dates nothing).
    QVERIFY(searchtest::WaitFor(
        [&] {
          const Reported progress = IndexProgress(collection);
          return progress.state == 100 && progress.lastUpdate > firstEnd;
        },
        300000));
    panel->refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->showsIndexingPane(), 20000);
    QCOMPARE(panel->idleStatus()->text(), QString("Idle"));
  }
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN(IndexStatusLocalIndexTest)
#include "IndexStatusLocalIndex_test.moc"
