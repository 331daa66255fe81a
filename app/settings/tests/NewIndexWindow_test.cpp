// The new-index window of an index server, over the local server of the real local indexer
// (the engine serves its settings and files as a server's): the name proposed unique among
// the server's indexes, the server folder chosen with the server file browser, and OK only
// for one plain name in a folder.
#include <QLineEdit>
#include <QPushButton>

#include "../src/NewIndexWindow.h"
#include "shell/CommandResultListener.h"
#include "RemoteBrowserFixture.h"
#include "settings/GenericPathControl.h"

using namespace browsertest;

namespace {
// Notes that the server's settings arrived.
struct SettingsAnswer : CommandResultListener {
  uint32_t tag = 0;
  bool arrived = false;
  void listenServer(QVServerSettingsRef, uint32_t answered) override { arrived = arrived || answered == tag; }
};
}  // namespace

class NewIndexWindowTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void aUniqueNameInAChosenServerFolder();
  void okOnlyForOnePlainName_data();
  void okOnlyForOnePlainName();

private:
  std::unique_ptr<SearchCenterController> mShell;
  QVServerSettingsRef mServer = nullptr;
  QString mTree;
};

void NewIndexWindowTest::initTestCase() {
  mShell = std::make_unique<SearchCenterController>();
  QVERIFY(searchtest::LaunchLocalIndexer(*mShell));
  mServer = LocalServerSettings();
  QVERIFY(mServer);
  // The window is opened once the server's settings are there, as the index window does.
  SettingsAnswer answer;
  answer.tag = QVGetServerSettings(mServer);
  mShell->setServerListener(&answer, mServer, answer.tag);
  QVERIFY(searchtest::WaitFor([&] { return answer.arrived; }, 20000));
  mShell->removeServerListener(&answer);
  mTree = qtestsupport::TestRoot() + "/indexes";
  QVERIFY(MakeTree(mTree, {"Work/", "Archive/"}));
}

void NewIndexWindowTest::cleanupTestCase() {
  mShell->applicationWillTerminate();
  mShell.reset();
}

void NewIndexWindowTest::aUniqueNameInAChosenServerFolder() {
  NewIndexWindow window(mServer, mTree);
  const char* unique = QVServerSettingsMakeUniqueCollectionName(mServer, "New Index");
  QCOMPARE(window.name(), QString::fromUtf8(unique));
  QCOMPARE(window.pathControl()->genericPath(), mTree);
  QVERIFY(window.okButton()->isEnabled());
  // The browser opens at the shown folder; a sub-folder clicked there is the new folder.
  QString starting;
  WhenModal("RemoteBrowser", [&](QWidget* browser) {
    const QList<QListView*> columns = Columns(browser);
    QVERIFY(!columns.isEmpty());
    QListView* last = columns.last();
    QTRY_VERIFY(RowOf(last, "Work") >= 0 || RowOf(columns[columns.size() - 2], "Work") >= 0);
    QListView* holder = RowOf(last, "Work") >= 0 ? last : columns[columns.size() - 2];
    QVERIFY(ClickRow(holder, "Work"));
    QPushButton* choose = Named<QPushButton>(browser, "Choose");
    QVERIFY(choose && choose->isEnabled());
    choose->click();
  });
  window.newCollSetPath();
  QCOMPARE(window.folder(), mTree + "/Work");
  QVERIFY(window.okButton()->isEnabled());
  // Cancelled, the browser leaves the folder as it was.
  WhenModal("RemoteBrowser", [](QWidget*) {});
  window.newCollSetPath();
  QCOMPARE(window.folder(), mTree + "/Work");
}

void NewIndexWindowTest::okOnlyForOnePlainName_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("ok");
  QTest::newRow("a name") << "Projects" << true;
  QTest::newRow("spaces around") << "  Projects 2 " << true;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("a path") << "../Projects" << false;
  QTest::newRow("a separator") << "a/b" << false;
  QTest::newRow("dot dot") << ".." << false;
}

void NewIndexWindowTest::okOnlyForOnePlainName() {
  QFETCH(QString, name);
  QFETCH(bool, ok);
  NewIndexWindow window(mServer, mTree);
  window.nameField()->setText(name);
  QCOMPARE(window.okButton()->isEnabled(), ok);
}

QUORVAL_QTEST_MAIN(NewIndexWindowTest)
#include "NewIndexWindow_test.moc"
