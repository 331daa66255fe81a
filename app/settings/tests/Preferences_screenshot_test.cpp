// Screenshots of the preferences window on each of its panes under a private X server, with
// the real local indexer behind the Files and Index panes; kept in build/screenshots/.
#include <QFileInfo>
#include <QTest>

#include "../../search/tests/LocalIndexFixture.h"
#include "PreferencesTestSupport.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "settings/PreferencePane.h"

class PreferencesScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void eachPane();

private:
  std::unique_ptr<SearchCenterController> mShell;
};

void PreferencesScreenshotTest::initTestCase() {
  mShell = std::make_unique<SearchCenterController>();
  QVERIFY(searchtest::LaunchLocalIndexer(*mShell));
  Preferences::installOpener();
  UserDefaults::standardUserDefaults().setBool("tips", true);  // something to reset
}

void PreferencesScreenshotTest::cleanupTestCase() {
  preftest::CloseAndWait();
  mShell->applicationWillTerminate();
  mShell.reset();
}

void PreferencesScreenshotTest::eachPane() {
  Preferences* preferences = preftest::Open();
  QVERIFY(preferences);
  QVERIFY(QTest::qWaitForWindowExposed(preferences->window()));
  const std::pair<const char*, const char*> panes[] = {
      {"PreferencePaneGeneral", "preferences_general"},     {"PreferencePaneSearching", "preferences_searching"},
      {"PreferencePaneViewing", "preferences_viewing"},     {"PreferencePaneFiles", "preferences_files"},
      {"PreferencePaneUpdate", "preferences_index"},        {"PreferencePaneVersionChecking", "preferences_new_versions"},
      {"PreferencePaneSpotlight", "preferences_desktop_search"}, {"PreferencePaneQuickLark", "preferences_system_tray"},
  };
  for (const auto& [paneClass, shot] : panes) {
    QVERIFY(preferences->switchToPreferencePane(paneClass));
    QTest::qWait(300);  // the window manager's frame, the cache size
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(preferences->window(), shot));
  }
}

QUORVAL_QTEST_MAIN(PreferencesScreenshotTest)
#include "Preferences_screenshot_test.moc"
