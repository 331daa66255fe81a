// Files changed while the application was closed are found after its next start: the shell
// asks the real local indexer for an update once it runs, when the index has a location.
#include <QTest>

#include "FirstTimeFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "shell/SearchCenterController.h"
#include "toolkit/UserDefaults.h"

using namespace firsttime;

class UpdateAtLaunchTest : public QObject {
  Q_OBJECT
 private slots:
  void aFileAddedWhileClosedIsFoundAfterTheNextStart();
};

void UpdateAtLaunchTest::aFileAddedWhileClosedIsFoundAfterTheNextStart() {
  UserDefaults::standardUserDefaults().setBool("FirstTimeAssistantRun",
                                               true);  // folders of its own
  const QString folder = qtestsupport::TestRoot() + "/notes";
  QVERIFY(WriteFiles(folder, {{"before.txt", "written before the first start"}}));
  {
    SearchCenterController shell;
    QVERIFY(Launch(shell));
    QVCollectionRef collection = QVGetUniqueCollection(sSearchCenterRef);
    QVERIFY(collection && QVGetCollectionSettingsWithTimeout(collection, 20));
    const int32_t count = QVCollectionSettingsAddIndexedLocation(collection);
    QVCollectionSettingsIndexedLocationSetInfo(collection, count - 1, true,
                                               folder.toUtf8().constData(), -1, 2, false);
    QVSetCollectionSettings(collection);
    QTRY_COMPARE_WITH_TIMEOUT(Find("written"), QStringList{folder + "/before.txt"}, 120000);
    shell.applicationWillTerminate();
  }

  // Meanwhile, with the application closed.
  QVERIFY(WriteFiles(folder, {{"after.txt", "a quodlibetical afterthought"}}));

  SearchCenterController shell;
  QVERIFY(Launch(shell));
  QTRY_COMPARE_WITH_TIMEOUT(Find("quodlibetical"), QStringList{folder + "/after.txt"}, 120000);
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN(UpdateAtLaunchTest)
#include "UpdateAtLaunch_test.moc"
