// The first-run assistant over the real local indexer, on a fresh HOME whose Documents holds
// three files with a rare word (and whose Desktop exists): the welcome window proposes
// Documents ticked and Desktop unticked; "Skip", or "Start Indexing" with nothing ticked,
// adds nothing; "Start Indexing" adds the ticked folder only and shows the first indexing
// until its first pass is done ("Continue indexing" in the "Search Anyway" sheet keeps it
// running), after which the word finds the three files; once done, neither a new launch nor
// a forced run shows the welcome again.
#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include "FirstTimeFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "shell/SearchCenterController.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

using namespace firsttime;

class FirstTimeTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void skipAddsNothingAndSetsTheFlag();
  void startIndexingIndexesTheTickedFoldersAndEndsByItself();
  void aSecondLaunchOrAForcedRunShowsNoWelcome();

 private:
  QString mDocuments, mDesktop;
};

namespace {
constexpr const char* kFlag = "FirstTimeAssistantRun";
bool Flag() { return UserDefaults::standardUserDefaults().boolForKey(kFlag); }
}  // namespace

void FirstTimeTest::initTestCase() {
  QApplication::setApplicationDisplayName("Quorval Search");
  mDocuments = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  mDesktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  QVERIFY(mDocuments.startsWith(qtestsupport::TestRoot()));
  QVERIFY(WriteFiles(mDocuments, {{"one.txt", "the zymurgical notes of the first brewer"},
                                  {"two.txt", "more zymurgical findings"},
                                  {"three.txt", "zymurgical, at last"}}));
  QVERIFY(WriteFiles(mDesktop, {{"desk.txt", "zymurgical but on the desktop"}}));
  QVERIFY(!Flag());
}

void FirstTimeTest::skipAddsNothingAndSetsTheFlag() {
  AssistantWatcher watcher;
  watcher.onWelcome = [](QWidget* welcome) { Button(welcome, "Skip")->click(); };
  SearchCenterController shell;
  QVERIFY(Launch(shell));
  QTRY_VERIFY_WITH_TIMEOUT(watcher.welcomesShown == 1 && !shell.firstTimeRunning(), 60000);
  QCOMPARE(watcher.welcomeTitle, QString("Welcome to Quorval Search"));
  QCOMPARE(watcher.tableName, QString("Folders to index"));
  QCOMPARE(watcher.rows, (QList<AssistantWatcher::Row>{{mDocuments, true}, {mDesktop, false}}));
  QCOMPARE(watcher.checkBoxNames, (QStringList{mDocuments, mDesktop}));
  QCOMPARE(watcher.progressShown, 0);
  QVERIFY(Flag());
  QCOMPARE(EnabledLocations(), QStringList());

  // Asked again (forced), with every folder unticked: "Start Indexing" adds nothing and
  // shows no progress.
  watcher.onWelcome = [](QWidget* welcome) {
    auto* table = welcome->findChild<FilesTable*>();
    QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row)
      model->setData(model->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
    QTest::mouseClick(Button(welcome, "Start Indexing"), Qt::LeftButton);
  };
  shell.runFirstTime(true);
  QCOMPARE(watcher.welcomesShown, 2);
  QCOMPARE(watcher.progressShown, 0);
  QCOMPARE(EnabledLocations(), QStringList());
  shell.applicationWillTerminate();
}

void FirstTimeTest::startIndexingIndexesTheTickedFoldersAndEndsByItself() {
  UserDefaults::standardUserDefaults().removeObjectForKey(kFlag);
  QStringList sheets;
  Alert::setRunHookForTesting([&](Alert& alert) {
    sheets << alert.messageText() + " / " + alert.informativeText();
    return alert.buttons().size() == 2 && alert.buttons()[1]->text() == "Continue indexing"
               ? int(Alert::SecondButton)
               : int(Alert::FirstButton);
  });
  AssistantWatcher watcher;
  watcher.onWelcome = [](QWidget* welcome) {
    QPushButton* start = Button(welcome, "Start Indexing");
    QVERIFY(start->isEnabled() && start->isDefault());
    QTest::mouseClick(start, Qt::LeftButton);
  };
  bool stillShownAfterContinue = false;
  watcher.onProgress = [&](QWidget* progress) {
    QTest::mouseClick(Button(progress, "Search Anyway"), Qt::LeftButton);
    stillShownAfterContinue = progress->isVisible();
  };
  SearchCenterController shell;
  QVERIFY(Launch(shell));
  QTRY_VERIFY_WITH_TIMEOUT(watcher.progressShown == 1 && !shell.firstTimeRunning(), 180000);
  Alert::setRunHookForTesting(nullptr);
  QVERIFY(!VisibleWindow("Indexing"));
  QVERIFY(Flag());
  QCOMPARE(EnabledLocations(), QStringList{mDocuments});  // Desktop was not ticked
  // Documents is the predefined location ticked, not a second one beside it.
  QCOMPARE(LocationsNamedBy(mDocuments), QStringList{"com.hvnsoft.quorval.documents"});

  QVERIFY(stillShownAfterContinue);
  QCOMPARE(sheets,
           QStringList{
               "If you begin searching now, indexing will continue in the background, and you will "
               "only find within file names and the already indexed documents. / Also, note that "
               "searching before indexing is finished may be much slower."});
  qInfo("progress texts: %s", qPrintable(watcher.progressTexts.join(" | ")));
  QVERIFY2(watcher.progressTexts.contains("Indexing file names in “Documents”") ||
               watcher.progressTexts.contains("Indexing file content in “Documents”"),
           qPrintable(watcher.progressTexts.join(" | ")));

  // The window closed because the first pass is over: the three files are found.
  QCOMPARE(Find("zymurgical"), (QStringList{mDocuments + "/one.txt", mDocuments + "/three.txt",
                                            mDocuments + "/two.txt"}));
  shell.applicationWillTerminate();
}

void FirstTimeTest::aSecondLaunchOrAForcedRunShowsNoWelcome() {
  AssistantWatcher watcher;
  watcher.onWelcome = [](QWidget* welcome) { Button(welcome, "Skip")->click(); };
  SearchCenterController shell;
  bool ready = false, settled = false;
  connect(&shell, &SearchCenterController::firstTimeSourcesReady, this, [&] {
    ready = true;
    // Armed after the assistant's own delayed run, so it fires after that run is over.
    QTimer::singleShot(50, this, [&] { settled = true; });
  });
  QVERIFY(Launch(shell));
  QTRY_VERIFY_WITH_TIMEOUT(settled, 30000);
  QVERIFY(ready);
  QCOMPARE(watcher.welcomesShown, 0);

  // Forced (the search tab's "Choose Folders…"), with a location enabled: still nothing, and
  // the flag is set again.
  UserDefaults::standardUserDefaults().removeObjectForKey(kFlag);
  shell.runFirstTime(true);
  QCOMPARE(watcher.welcomesShown, 0);
  QVERIFY(Flag());
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN(FirstTimeTest)
#include "FirstTime_test.moc"
