// A search typed before the index was filled, over the real local indexer: once the indexing
// ends, the tab shows the count of the filled index without the user searching again, whether
// the search was typed before any folder was chosen or as a new folder started being indexed.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "shell/SearchCenterController.h"
#include "toolkit/Alert.h"

class SearchBeforeIndexingTest : public QObject {
  Q_OBJECT
private slots:
  void theCountFollowsTheFilledIndex();
};

namespace {
// `count` notes in `folder`, one in `every` about `word`, the others about `other`.
bool WriteNotes(const QString& folder, int count, int every, const char* word, const char* other) {
  if (!QDir().mkpath(folder)) return false;
  for (int i = 0; i < count; ++i) {
    QFile f(QString("%1/note%2.txt").arg(folder).arg(i));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QString("note %1 about the %2\n").arg(i).arg(i % every == 0 ? word : other).toUtf8());
  }
  return true;
}
}  // namespace

void SearchBeforeIndexingTest::theCountFollowsTheFilledIndex() {
  const QString harbour = qtestsupport::TestRoot() + "/notes", quay = qtestsupport::TestRoot() + "/more";
  QVERIFY(WriteNotes(harbour, 700, 7, "harbour", "hills"));  // 100 of 700
  QVERIFY(WriteNotes(quay, 400, 8, "quay", "dunes"));         // 50 of 400
  QStringList alerts;
  Alert::setRunHookForTesting([&](Alert& alert) {
    alerts << alert.messageText();
    return int(Alert::FirstButton);
  });
  SearchCenterController shell;
  QVCollectionRef collection = searchtest::LaunchLocalIndexer(shell);
  QVERIFY(collection);
  {
    SearchWindow window;
    window.showWindow();
    SearchTab* tab = window.tabAt(0);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->sourceList()->checkedSources().empty(), 20000);
    auto search = [tab](const char* word) {
      tab->queryField()->setText(word);
      QTest::keyClick(tab->queryField(), Qt::Key_Return);
    };
    // Before any folder was chosen: the index has nothing indexed, an alert says so.
    search("harbour");
    QTRY_COMPARE_WITH_TIMEOUT(alerts.size(), 1, 20000);
    QVERIFY(tab->resultCountField()->text().isEmpty());
    searchtest::AddIndexedLocation(collection, harbour);
    QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 700), 120000);
    // No Return since: the tab learns that its index was filled.
    QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("100 items found"), 30000);
    QCOMPARE(tab->queryField()->text(), QString("harbour"));

    // Typed as the next folder starts being indexed.
    searchtest::AddIndexedLocation(collection, quay);
    search("quay");
    QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 1100), 120000);
    QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("50 items found"), 30000);
    QCOMPARE(alerts.size(), 1);
  }
  Alert::setRunHookForTesting(nullptr);
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN(SearchBeforeIndexingTest)
#include "SearchBeforeIndexing_test.moc"
