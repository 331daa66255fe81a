// The archive tab of an index's settings pane over the real local indexer and a real FTP
// server on loopback (pyftpdlib, as the uploader's own tests run it): the upload settings
// typed into the pane reach the indexer, "Archive Now" makes an archive beside the index
// and the indexer uploads it to the server.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "../../search/tests/LocalIndexFixture.h"
#include "../src/TaggedPopup.h"
#include "SettingsWindowsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/QVCollections.h"
#include "settings/ArchiveTabController.h"
#include "settings/SettingItem.h"
#include "settings/SettingPaneCollection.h"
#include "settings/SettingsController.h"

using searchtest::WaitFor;

class IndexArchiveTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void anArchiveIsMadeAndUploaded();

private:
  std::unique_ptr<SearchCenterController> mShell;
  QVCollectionRef mCollection = nullptr;
  QProcess mServer;
  QString mServerRoot;
  int mPort = 0;
};

void IndexArchiveTest::initTestCase() {
  mServerRoot = qtestsupport::TestRoot() + "/ftp";
  QVERIFY(QDir().mkpath(mServerRoot));
  const QString script = QFINDTESTDATA("../../../indexer/tests/support/upload_servers.py");
  QVERIFY(!script.isEmpty());
  const QString portFile = mServerRoot + "/port";
  mServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  mServer.start("/usr/bin/python3", {script, "ftp", mServerRoot, portFile, "archiver", "s3cret"});
  QVERIFY(mServer.waitForStarted());
  QVERIFY(WaitFor([&] {
            QFile f(portFile);
            mPort = f.open(QIODevice::ReadOnly) ? f.readAll().toInt() : 0;
            return mPort > 0;
          },
          20000));

  mShell = std::make_unique<SearchCenterController>();
  const QString docs = qtestsupport::TestRoot() + "/Docs";
  QVERIFY(searchtest::WriteTextFiles(docs, {{"a.txt", "archived words"}, {"b.txt", "more archived words"}}));
  mCollection = searchtest::LaunchIndexingFolder(*mShell, docs);
  QVERIFY(mCollection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(mCollection, 2), 60000);
}

void IndexArchiveTest::cleanupTestCase() {
  if (SettingsController* c = SettingsController::getSettings(false)) c->close(false);
  mShell->applicationWillTerminate();
  mShell.reset();
  mServer.kill();
  mServer.waitForFinished();
}

void IndexArchiveTest::anArchiveIsMadeAndUploaded() {
  SettingsController* controller = settingstest::OpenOverTheLocalIndex();
  QVERIFY(controller);
  SettingPaneCollection* pane = settingstest::SelectTheLocalIndex(controller);
  QVERIFY(pane);
  const SettingsCollectionView& ui = pane->widgets();
  TaggedPopup::selectTag(ui.archiveActionPopup, 1000);  // FTP
  emit ui.archiveActionPopup->activated(ui.archiveActionPopup->currentIndex());
  ui.archiveFTPServerFld->setText(QStringLiteral("ftp://127.0.0.1/ignored"));
  ui.archiveFTPPortFld->setText(QString::number(mPort));
  ui.archiveFTPUsernameFld->setText("archiver");
  ui.archiveFTPPasswordFld->setText("s3cret");
  ui.archiveFTPPathFld->setText("/");
  QVERIFY(pane->archiveTab()->checkArchiveFolder(QString()));  // the index's own folder, shown by default
  const QString archives = qtestsupport::TestRoot() + "/Archives";
  QVERIFY(QDir().mkpath(archives));
  pane->archiveTab()->checkExistingAndSetArchiveFolder(true, archives);
  ui.archiveNowBtn->click();
  QCOMPARE(ui.archiveFTPServerFld->text(), QString("127.0.0.1"));  // normalised when applied

  // The indexer got the settings: read back through the engine.
  QVERIFY(QVGetCollectionSettingsWithTimeout(mCollection, 20));
  const char *folder = nullptr, *script = nullptr, *server = nullptr, *user = nullptr, *password = nullptr,
             *path = nullptr;
  bool manual = false, scheduled = false;
  int32_t action = 0, port = 0;
  QVCollectionSettingsGetArchiveSettings(mCollection, &folder, &manual, &scheduled, &action, &script, &server, &user,
                                         &password, &port, &path);
  QCOMPARE(action, 1000);
  QCOMPARE(QString::fromUtf8(server), QString("127.0.0.1"));
  QCOMPARE(port, mPort);

  const QDir received(mServerRoot + "/files");
  QTRY_VERIFY_WITH_TIMEOUT(received.exists() && !received.entryList(QDir::Files).isEmpty(), 90000);
  // The pane's archive line follows the indexer's archive state (which moves on by itself).
  QTRY_VERIFY(!ui.archiveStatusFld->text().isEmpty());
  QCOMPARE(QString::fromUtf8(folder), archives);
  QVERIFY(!QDir(archives).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());  // the archive
}

QUORVAL_QTEST_MAIN(IndexArchiveTest)
#include "IndexArchive_test.moc"
