// Screenshots of a preview window under a private X server: a PDF with an outline in its tab,
// the hits counted under the outline's entries and the current one's entry in bold; then the
// same window with a second tab and its tab bar. Kept in build/screenshots/.
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "PreviewScreenshotFixture.h"
#include "qtestsupport/PictureCheck.h"

class PreviewWindowScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void windowWithOutlineAndTabs();
};

void PreviewWindowScreenshotTest::windowWithOutlineAndTabs() {
  previewtest::PreviewScreenshots shots(QSize(980, 640));
  QVERIFY(shots.openKeepersBook());
  QUORVAL_VERIFY_PICTURE(shots.save("preview_window_outline"));

  const QString second = qtestsupport::TestRoot() + "/second.pdf";
  QVERIFY(outlinetest::WriteOutlinedPdf(second, {"A keeper", "", ""}));
  QVERIFY(shots.openKeeperTab(second, 1));
  QTRY_VERIFY(shots.window().tabView()->tabBar()->isVisible());
  QUORVAL_VERIFY_PICTURE(shots.save("preview_window_tabs"));
}

QUORVAL_QTEST_MAIN(PreviewWindowScreenshotTest)
#include "PreviewWindow_screenshot_test.moc"
