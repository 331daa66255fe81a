// Screenshots of the About window, the progress gear in a menu bar while indexing (with its
// tooltip), the tile with its bar and its barber pole, and the tips window, under a private
// X server; each is checked for its texts and kept in build/screenshots/.
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "qtestsupport/QtTestEnvironment.h"
#include "shell/AboutBox.h"
#include "shell/DockStatus.h"
#include "shell/IndexingProgressSource.h"
#include "shell/ProgressGear.h"
#include "shell/ShellMenus.h"
#include "shell/Tips.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

namespace {
// Progress figures made up for the pictures: 300 of 1200 files, a quarter, so that the gear and
// the bar are visibly part-filled. The fields are public, so a test can change them between two
// readings.
struct Indexing : IndexingProgressSource {
  int total = 1200, done = 300;
  bool read(QVIndexingProgress& p) override {
    p.state = 201;
    p.total = total;
    p.done = done;
    p.remainingSeconds = 300;
    return true;
  }
};

}  // namespace

class ShellStatusScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void aboutBox();
  void gearWhileIndexing();
  void tileBarAndBarberPole();
  void tipsWindow();
};

void ShellStatusScreenshotTest::aboutBox() {
  // Set before the box is built, because its version label is checked for this number.
  QCoreApplication::setApplicationVersion("8.6.2");
  QGuiApplication::setApplicationDisplayName("Quorval Search");
  AboutBox box;
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  // The comparison stops at the opening bracket, so what stands inside it can change without
  // breaking the test.
  QVERIFY(box.findChild<QLabel*>("version")->text().startsWith("Version 8.6.2 ("));
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&box, "shell_about"));
}

void ShellStatusScreenshotTest::gearWhileIndexing() {
  // Declared before the window, so that it is destroyed after it. The gear belongs to the menu bar
  // and is handed a pointer to these figures, which must stay valid as long as the gear exists.
  Indexing figures;
  QMainWindow window;
  window.setWindowTitle("Search");
  window.menuBar()->addMenu(ShellMenus::applicationMenu(&window));
  window.menuBar()->addMenu(ShellMenus::editMenu(&window));
  window.menuBar()->addMenu(ShellMenus::indexingMenu(&window));
  window.menuBar()->addMenu(ShellMenus::helpMenu(&window));
  auto* gear = new ProgressGear(window.menuBar(), &figures);
  window.menuBar()->setCornerWidget(gear, Qt::TopRightCorner);
  window.setCentralWidget(new QLabel("Results"));
  window.resize(520, 160);
  window.move(40, 40);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Called by hand so that the gear takes up the figures now, without waiting for its own tick.
  gear->timer();
  QVERIFY(gear->isVisible());
  QCOMPARE(gear->toolTip(), QString("Indexing 1,200 files, 300 done"));
  QToolTip::showText(gear->mapToGlobal(QPoint(0, gear->height())), gear->toolTip(), gear);
  QTest::qWait(300);
  // This call takes no widget, unlike the one in the other tests: the tooltip is a window of its
  // own and would be missing from a grab of the main window.
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenShot("shell_gear_indexing"));
}

void ShellStatusScreenshotTest::tileBarAndBarberPole() {
  Indexing figures;
  DockStatus dock(&figures);
  QLabel tile;
  tile.setStyleSheet("background: #e8e8e8");
  dock.refresh(0);
  QVERIFY(!dock.tileState().indeterminate);
  // Kept for the last check, which wants the barber pole to look different from this bar.
  const QImage bar = dock.tileImage();
  tile.setPixmap(QPixmap::fromImage(bar));
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&tile, "shell_tile_bar"));
  // The dock was given a pointer to the figures, so the new total counts from the next refresh.
  figures.total = 0;  // unknown total: the barber pole
  dock.refresh(0);
  QVERIFY(dock.tileState().indeterminate);
  tile.setPixmap(QPixmap::fromImage(dock.tileImage()));
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&tile, "shell_tile_barber"));
  QVERIFY(dock.tileImage() != bar);
}

void ShellStatusScreenshotTest::tipsWindow() {
  // Forgets what earlier runs recorded about tips, so that this one has not been seen yet.
  UserDefaults::standardUserDefaults().removeObjectForKey("tips");
  // The tip's text holds, separated by line breaks, the condition for showing it, its title and
  // its message. After the texts come the application's version and the keys of the tips to show.
  Tips tips({{"drop", "perso/*\nSearch in one folder\nDrop a folder on Quorval Search to search in that folder only, "
                      "or to update it at once."}},
            "12", {"drop"});
  tips.showTipManually();
  QVERIFY(tips.tipAlert() && tips.tipAlert()->isVisible());
  QVERIFY(QTest::qWaitForWindowExposed(tips.tipAlert()));
  QTest::qWait(150);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(tips.tipAlert(), "shell_tips"));
  // Answers the alert through its first button, so that it is not left open.
  tips.tipAlert()->buttons().at(0)->click();
}

QUORVAL_QTEST_MAIN(ShellStatusScreenshotTest)
#include "ShellStatus_screenshot_test.moc"
