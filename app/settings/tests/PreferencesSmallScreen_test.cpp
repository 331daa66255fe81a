// The preferences window on short screens: a pane taller than the screen gives way down to
// what its layout needs and the window stays on the screen; on a screen shorter than the
// pane's own minimum the pane is still shown whole, the window at the screen's top.
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>
#include <QToolBar>

#include "PreferencesTestSupport.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "settings/PreferencePane.h"
#include "toolkit/UserDefaults.h"

class PreferencesSmallScreenTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    UserDefaults::standardUserDefaults().setBool("LaunchLocalIndexer", false);
    mShell = std::make_unique<SearchCenterController>();
    mShell->applicationWillFinishLaunching();
    Preferences::installOpener();
  }
  void cleanupTestCase() {
    preftest::CloseAndWait();
    mShell->applicationWillTerminate();
    mShell.reset();
  }

  void theFilesPaneFitsTheScreen() {
    Preferences* preferences = preftest::Open();
    QMainWindow* window = preferences->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect screen = window->screen()->availableGeometry();
    QCOMPARE(screen.height(), kScreenHeight);
    window->move(screen.left() + 20, screen.top() + 150);  // low enough to run off the foot
    QVERIFY(preferences->switchToPreferencePane("PreferencePaneFiles"));
    QWidget* view = preferences->currentPane()->view();
    QVERIFY2(view->height() < view->sizeHint().height(), "the pane did not give way");
    QVERIFY(view->height() >= view->minimumSize().height());
    QTRY_VERIFY(window->frameGeometry().bottom() <= screen.bottom());
    QVERIFY(window->frameGeometry().top() >= screen.top());
    // The pane is whole: it fills the content below the toolbar.
    QCOMPARE(view->height() + preferences->toolbar()->height(), window->height());
  }

  void onAShorterScreenThePaneStaysWhole() {
    preftest::CloseAndWait();
    Preferences* preferences = preftest::Open();
    QMainWindow* window = preferences->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QScreen* shortest = QGuiApplication::screens().value(1);
    QVERIFY(shortest && shortest->geometry().height() == kShortestHeight);
    window->windowHandle()->setScreen(shortest);
    window->move(shortest->geometry().left() + 20, shortest->geometry().top() + 100);
    QTRY_COMPARE(window->screen(), shortest);
    QVERIFY(preferences->switchToPreferencePane("PreferencePaneFiles"));
    QWidget* view = preferences->currentPane()->view();
    // No lower than what its layout and its own minimum need, though the screen is shorter.
    QCOMPARE(view->height(), view->minimumSizeHint().expandedTo(view->minimumSize()).height());
    QVERIFY(window->frameGeometry().height() > kShortestHeight);
    QCOMPARE(view->height() + preferences->toolbar()->height(), window->height());
    QTRY_COMPARE(window->frameGeometry().top(), shortest->availableGeometry().top());
  }

public:
  static constexpr int kScreenHeight = 700;
  static constexpr int kShortestHeight = 400;

private:
  std::unique_ptr<SearchCenterController> mShell;
};

// The offscreen platform reads its screen from a configuration file.
int main(int argc, char** argv) {
  qtestsupport::PrepareEnvironment();
  const QString config = qtestsupport::TestRoot() + "/screen.json";
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return 2;
  file.write(QString(R"({"screens": [
      {"name": "short", "x": 0, "y": 0, "width": 1024, "height": %1, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
      {"name": "shortest", "x": 1024, "y": 0, "width": 1024, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96,
       "dpr": 1}]})")
                 .arg(PreferencesSmallScreenTest::kScreenHeight)
                 .arg(PreferencesSmallScreenTest::kShortestHeight)
                 .toUtf8());
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
  int rc;
  {
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    PreferencesSmallScreenTest tc;
    rc = QTest::qExec(&tc, argc, argv);
  }
  qtestsupport::CleanEnvironment();
  return rc;
}

#include "PreferencesSmallScreen_test.moc"
