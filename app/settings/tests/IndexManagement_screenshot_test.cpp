// Screenshots of the index management window under a private X server, over the real local
// indexer: the outline with this computer's index, the index's settings pane on each of its
// tabs, and the archive tab with an upload action; kept in build/screenshots/.
#include <QComboBox>
#include <QFileInfo>
#include <QTabWidget>
#include <QTest>

#include "../../search/tests/LocalIndexFixture.h"
#include "../src/TaggedPopup.h"
#include "SettingsWindowsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "settings/SettingItem.h"
#include "settings/SettingPaneCollection.h"
#include "settings/SettingsController.h"

class IndexManagementScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void windowAndTabs();

private:
  std::unique_ptr<SearchCenterController> mShell;
};

void IndexManagementScreenshotTest::initTestCase() {
  mShell = std::make_unique<SearchCenterController>();
  QVERIFY(searchtest::LaunchLocalIndexer(*mShell));
}

void IndexManagementScreenshotTest::cleanupTestCase() {
  if (SettingsController* c = SettingsController::getSettings(false)) c->close(false);
  mShell->applicationWillTerminate();
  mShell.reset();
}

void IndexManagementScreenshotTest::windowAndTabs() {
  SettingsController* controller = settingstest::OpenOverTheLocalIndex();
  QVERIFY(controller);
  SettingsOutlineModel* model = controller->outlineModel();
  const QModelIndex server = model->index(0, 0);
  QTRY_COMPARE_WITH_TIMEOUT(model->data(model->index(0, SettingsOutlineModel::kStatus, server), Qt::DisplayRole)
                                .toString(),
                            QString("Connected"), 20000);
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(controller->window(), "index_management_server"));

  SettingPaneCollection* pane = settingstest::SelectTheLocalIndex(controller);
  QVERIFY(pane);
  QTabWidget* tabs = pane->widgets().tabView;
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QTest::qWait(300);
    const QString shot = "index_management_tab_" + tabs->widget(i)->objectName();
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(controller->window(), shot));
  }
  QComboBox* action = pane->widgets().archiveActionPopup;
  TaggedPopup::selectTag(action, 1000);
  emit action->activated(action->currentIndex());
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(controller->window(), "index_management_archive_ftp"));
  // The shell script: its chooser with New…, Edit… and Show Log.
  TaggedPopup::selectTag(action, 1101);
  emit action->activated(action->currentIndex());
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(controller->window(), "index_management_archive_script"));
}

QUORVAL_QTEST_MAIN(IndexManagementScreenshotTest)
#include "IndexManagement_screenshot_test.moc"
