// Pictures of the first-run assistant under Xvfb, during a real first indexing: the welcome
// window (Documents, Desktop and Pictures present), the progress window (its first figures
// and, when the content pass lasts long enough to be seen, its counts) and the "Search
// Anyway" sheet. Kept in build/screenshots/ ("firsttime_*.png").
#include <QStandardPaths>
#include <QTest>

#include "FirstTimeFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "shell/SearchCenterController.h"
#include "toolkit/Alert.h"

using namespace firsttime;

class FirstTimeScreenshotTest : public QObject {
  Q_OBJECT
 private slots:
  void welcomeAndProgress();
};

void FirstTimeScreenshotTest::welcomeAndProgress() {
  QApplication::setApplicationDisplayName("Quorval Search");
  QList<QPair<QString, QByteArray>> files;
  // Makes "note 0.txt" to "note 399.txt", each text ending in its own number so that no two are
  // alike.
  for (int i = 0; i < 400; ++i)
    files.append({QString("note %1.txt").arg(i),
                  QByteArray("a note about gardens and rivers, number ") + QByteArray::number(i)});
  QVERIFY(WriteFiles(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), files));
  QVERIFY(WriteFiles(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                     {{"todo.txt", "x"}}));
  QVERIFY(WriteFiles(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                     {{"cat.txt", "x"}}));

  QStringList shots;
  AssistantWatcher watcher;
  // Set before the launch, because the assistant starts by itself and waits in its welcome window
  // until this click answers it.
  watcher.onWelcome = [&](QWidget* welcome) {
    QTest::qWait(200);  // drawn
    shots << qtestsupport::SaveScreenshot(welcome, "firsttime_welcome");
    QTest::mouseClick(Button(welcome, "Start Indexing"), Qt::LeftButton);
  };
  // The timer sees the same window again and again; these flags keep each picture to one shot.
  bool firstShot = false, contentShot = false, sheetShot = false;
  QTimer pictures;
  connect(&pictures, &QTimer::timeout, this, [&] {
    QWidget* progress = VisibleWindow("Indexing");
    if (!progress) return;
    const QString title = progress->findChild<QLabel*>("progressTitle")->text();
    if (!firstShot && !title.isEmpty()) {
      firstShot = true;
      shots << qtestsupport::SaveScreenshot(progress, "firsttime_progress");
    }
    // This title may pass between two ticks or never show, so the content and sheet pictures are
    // optional. The sheet is looked for on a later tick, after the click.
    if (!contentShot && title.startsWith("Indexing file content")) {
      contentShot = true;
      shots << qtestsupport::SaveScreenshot(progress, "firsttime_progress_content");
      QTest::mouseClick(Button(progress, "Search Anyway"), Qt::LeftButton);
      return;
    }
    auto* sheet = progress->findChild<Alert*>();
    if (sheet && sheet->isVisible() && !sheetShot) {
      sheetShot = true;
      shots << qtestsupport::SaveScreenShot("firsttime_progress_sheet");
      QTest::mouseClick(Button(sheet, "Continue indexing"), Qt::LeftButton);
    }
  });
  pictures.start(100);
  SearchCenterController shell;
  QVERIFY(Launch(shell));
  // Both halves are needed: the assistant is also not running before it starts, and the progress
  // window is already counted while indexing goes on. The limit is four minutes.
  QTRY_VERIFY_WITH_TIMEOUT(watcher.progressShown == 1 && !shell.firstTimeRunning(), 240000);
  pictures.stop();
  QVERIFY(firstShot);
  // Checked here and not in the callbacks, where a failed check would leave just the lambda and
  // let the test go on.
  for (const QString& shot : shots) QUORVAL_VERIFY_PICTURE(shot);
  qInfo("progress texts: %s", qPrintable(watcher.progressTexts.join(" | ")));
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN(FirstTimeScreenshotTest)
#include "FirstTime_screenshot_test.moc"
