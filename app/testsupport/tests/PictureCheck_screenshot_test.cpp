// The screenshot check under a real X server: a window that draws nothing fails it (its own
// rendering, and its region of a whole-screen grab), as does a picture that could not be
// saved; a window with a text passes it.
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "qtestsupport/PictureCheck.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace {
// A window that paints nothing at all, not even its background.
class DrawsNothing : public QWidget {
public:
  DrawsNothing() { setAutoFillBackground(false); }

protected:
  void paintEvent(QPaintEvent*) override {}
};

// Shows `window` at a place of its own on the screen and waits until it is drawn.
bool ShowAt(QWidget* window, const QPoint& place) {
  window->resize(320, 200);
  window->move(place);
  window->show();
  return QTest::qWaitForWindowExposed(window);
}
}  // namespace

class PictureCheckScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void aWindowThatDrawsNothingFails_data();
  void aWindowThatDrawsNothingFails();
  void aWindowWithATextPasses();
  void aPictureNotSavedFails();
};

void PictureCheckScreenshotTest::aWindowThatDrawsNothingFails_data() {
  QTest::addColumn<bool>("paintsBackground");
  QTest::addColumn<bool>("wholeScreen");
  QTest::newRow("blank window, its rendering") << true << false;
  QTest::newRow("blank window, the screen") << true << true;
  QTest::newRow("window that paints nothing, its rendering") << false << false;
  QTest::newRow("window that paints nothing, the screen") << false << true;
}

void PictureCheckScreenshotTest::aWindowThatDrawsNothingFails() {
  QFETCH(bool, paintsBackground);
  QFETCH(bool, wholeScreen);
  std::unique_ptr<QWidget> window = paintsBackground ? std::make_unique<QWidget>() : std::make_unique<DrawsNothing>();
  QVERIFY(ShowAt(window.get(), QPoint(60, 60)));
  const QString name = QString("picture-check-blank-%1").arg(QTest::currentDataTag()).replace(' ', '-');
  const QString path =
      wholeScreen ? qtestsupport::SaveScreenShot(name) : qtestsupport::SaveScreenshot(window.get(), name);
  QVERIFY(!path.isEmpty());  // saved: it is what it shows that fails
  const QRect region = wholeScreen ? qtestsupport::ScreenRegion(window.get()) : QRect();
  qInfo("%s: %s", qPrintable(path), qPrintable(qtestsupport::PictureProblem(path, region)));
  // The check a screenshot test makes fails here; were it to pass, the test would fail (XPASS).
  QEXPECT_FAIL("", "the window draws nothing", Abort);
  QUORVAL_VERIFY_PICTURE_IN(path, region);
}

void PictureCheckScreenshotTest::aWindowWithATextPasses() {
  QLabel label("A window with a text");
  QVERIFY(ShowAt(&label, QPoint(420, 60)));
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&label, "picture-check-text"));
  const QString screen = qtestsupport::SaveScreenShot("picture-check-text-screen");
  QUORVAL_VERIFY_PICTURE_IN(screen, qtestsupport::ScreenRegion(&label));
}

void PictureCheckScreenshotTest::aPictureNotSavedFails() {
  QLabel label("Never shown");
  label.resize(0, 0);  // nothing to render: nothing is saved
  const QString empty = qtestsupport::SaveScreenshot(&label, "picture-check-empty");
  QCOMPARE(empty, QString());
  QVERIFY(!qtestsupport::PictureProblem(empty).isEmpty());
  // A name whose folder does not exist: the save fails and says so.
  label.resize(100, 40);
  QCOMPARE(qtestsupport::SaveScreenshot(&label, "no-such-folder/picture-check"), QString());
}

QUORVAL_QTEST_MAIN(PictureCheckScreenshotTest)
#include "PictureCheck_screenshot_test.moc"
