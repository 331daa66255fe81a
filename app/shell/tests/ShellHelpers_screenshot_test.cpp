// Screenshots of the answer to Check for Updates when a newer version exists (the real check
// reading a feed file), the companion application's window, the troubleshooting dialog and
// the extractor options, under a private X server; kept in build/screenshots/.
#include <QCheckBox>
#include <QFile>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "shell/FirstAid.h"
#include "shell/OtherMDICtrl.h"
#include "shell/SatchelFeatures.h"
#include "shell/UpdateCheck.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

namespace {
// Gives an empty string when the window is not exposed in time, so no picture is taken of a window
// that never appeared. The further 150 ms run the event loop, so that pending painting is done
// before the grab.
QString Shoot(QWidget* window, const QString& name) {
  window->show();
  if (!QTest::qWaitForWindowExposed(window)) return QString();
  QTest::qWait(150);
  return qtestsupport::SaveScreenshot(window, name);
}
}  // namespace

class ShellHelpersScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void newerVersionAlert();
  void companionWindow();
  void troubleshootingAndExtractorOptions();
};

void ShellHelpersScreenshotTest::newerVersionAlert() {
  // Set below the 8.7 of the feed, so that the check has a newer version to announce.
  QCoreApplication::setApplicationVersion("8.6.2");
  const QString feed = qtestsupport::TestRoot() + "/QVPersonal_appcast";
  QFile file(feed);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>"
             "<link>https://quorval.example.org/download/8.7</link>"
             "<sparkle:shortVersionString>8.7</sparkle:shortVersionString></item></channel></rss>");
  // Closing flushes the text to disk; the check opens the same file by its address and must find
  // it complete.
  file.close();
  QString shot, message;
  // The hook takes the place of running the alert: it lays the alert out, keeps its text and
  // picture, and returns a button as the user's answer. It captures locals by reference, so it is
  // good only while this function runs.
  Alert::setRunHookForTesting([&](Alert& alert) {
    alert.layoutAlert();
    message = alert.messageText();
    shot = Shoot(&alert, "shell_update_available");
    return int(Alert::SecondButton);
  });
  UserDefaults defaults("com.hvnsoft.ShellHelpersScreenshotTest");
  UpdateCheck check(defaults);
  check.setFeedAddress(QUrl::fromLocalFile(feed));
  QSignalSpy finished(&check, &UpdateCheck::checkFinished);
  check.checkForUpdates();
  // The signal may already have come during checkForUpdates(). wait() sees only signals emitted
  // after it is called, so the count is looked at first.
  QVERIFY(finished.count() > 0 || finished.wait(20000));
  Alert::setRunHookForTesting(nullptr);
  QCOMPARE(message, QString("A new version of Quorval Search is available!"));
  QUORVAL_VERIFY_PICTURE(shot);
}

void ShellHelpersScreenshotTest::companionWindow() {
  SatchelFeatures window;
  SatchelFeatures::loadPages("SatchelFeatures-", window.tabView());
  // Counted from zero, so this is the second page; the pages must be loaded before one can be
  // chosen.
  window.tabView()->setCurrentIndex(1);
  QUORVAL_VERIFY_PICTURE(Shoot(&window, "shell_companion"));
}

void ShellHelpersScreenshotTest::troubleshootingAndExtractorOptions() {
  FirstAid aid;
  aid.extractorOptionsBox()->setChecked(true);
  QUORVAL_VERIFY_PICTURE(Shoot(&aid, "shell_troubleshooting"));
  OtherMDICtrl options;
  // Loading comes before the ticks, so that the picture shows both boxes ticked whatever load()
  // put there.
  options.load();
  options.preferAntiwordBox()->setChecked(true);
  options.preferXpdfBox()->setChecked(true);
  QUORVAL_VERIFY_PICTURE(Shoot(&options, "shell_extractor_options"));
}

QUORVAL_QTEST_MAIN(ShellHelpersScreenshotTest)
#include "ShellHelpers_screenshot_test.moc"
