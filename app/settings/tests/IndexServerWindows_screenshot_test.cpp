// Screenshots of the windows an index on an index server uses, over the real local server
// (the engine serves its settings, files and logs as a server's): the new-index window, the
// log viewer showing the indexer's log, and the Sharing tab with the server's users and
// their grants; under a private X server, kept in build/screenshots/.
#include <QCheckBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

#include "../src/IndexLogsWindow.h"
#include "../src/NewIndexWindow.h"
#include "LocalSources.h"
#include "SettingsWindowsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/StarterSettingsFile.h"
#include "settings/SettingItem.h"
#include "settings/SettingPaneCollection.h"
#include "settings/SettingsController.h"
#include "settings/SettingsOutlineModel.h"
#include "settings/SharingTabController.h"

// Drives the settings, log and new-index windows against one running local server and saves a
// picture of each state. initTestCase starts the shell and indexer, waits for the sources, then
// writes users and grants into the starter settings file, so that the settings window opened later
// can show them. Both picture slots share mShell and mSources, and Qt Test runs them in
// declaration order. The first leaves the settings window open; cleanupTestCase closes it before
// the sources and the shell go.
class IndexServerWindowsScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void sharingUsersAndLogs();
  void newIndexWindow();

private:
  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<settingstest::LocalSources> mSources;
};

void IndexServerWindowsScreenshotTest::initTestCase() {
  mShell = std::make_unique<SearchCenterController>();
  QVERIFY(searchtest::LaunchLocalIndexer(*mShell));
  mSources = std::make_unique<settingstest::LocalSources>();
  QVERIFY(searchtest::WaitFor([&] { return mSources->ready(); }, 20000));
  StarterSettingsFile starter;
  // Loading first keeps what else the file holds, since Save writes the whole object back and only
  // the users and one source's grants are set here.
  starter.Load(StarterSettingsFile::DefaultPath());
  starter.users = {{1, "ann", "", "", false, false}, {2, "bob", "", "", false, false}, {3, "cy", "", "", false, false}};
  const QString package =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorval/Main Index.qvindex";
  // Ids 1 and 3 are ann and cy, so the picture has ticked rows and an unticked one: bob, id 2,
  // gets no grant.
  starter.SourceForPath(package.toStdString()).userIDs = {1, 3};
  starter.Save(StarterSettingsFile::DefaultPath());
}

void IndexServerWindowsScreenshotTest::cleanupTestCase() {
  if (SettingsController* c = SettingsController::getSettings(false)) c->close(false);
  mSources.reset();
  mShell->applicationWillTerminate();
  mShell.reset();
}

void IndexServerWindowsScreenshotTest::sharingUsersAndLogs() {
  SettingsController* controller = settingstest::OpenOverTheLocalIndex();
  QVERIFY(controller);
  SettingPaneCollection* pane = settingstest::SelectTheLocalIndex(controller);
  QVERIFY(pane);
  pane->widgets().sharingSharedChk->setChecked(true);
  // The users table is enabled only while the index is shared, so the state is refreshed after the
  // box is checked from code.
  pane->sharingTab()->updateButtonsStatus();
  QTabWidget* tabs = pane->widgets().tabView;
  for (int i = 0; i < tabs->count(); ++i) {
    // Matching the object name keeps this working when tabs are added or reordered.
    if (tabs->widget(i)->objectName() == "sharing") tabs->setCurrentIndex(i);
  }
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(controller->window(), "index_sharing_users"));

  IndexLogsWindow logs(mSources->index, mSources->serverSettings());
  logs.show();
  QVERIFY(QTest::qWaitForWindowExposed(&logs));
  logs.showLogList();
  // The log list arrives asynchronously. The macro runs the event loop while it polls, for at most
  // 20 seconds, so the picture is not taken while the viewer still waits.
  QTRY_VERIFY_WITH_TIMEOUT(!logs.waiting(), 20000);
  QTest::qWait(200);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&logs, "index_logs_viewer"));
}

void IndexServerWindowsScreenshotTest::newIndexWindow() {
  NewIndexWindow window(mSources->serverSettings(), qtestsupport::TestRoot() + "/Indexes");
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(200);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "index_new_on_server"));
}

QUORVAL_QTEST_MAIN(IndexServerWindowsScreenshotTest)
#include "IndexServerWindows_screenshot_test.moc"
