// Screenshots of a preview window under a private X server: a PDF with an outline in its tab,
// the hits counted under the outline's entries and the current one's entry in bold; then the
// same window with a second tab and its tab bar. Kept in build/screenshots/.
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "OutlineFixture.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfOutlineView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewWindow.h"
#include "qtestsupport/QtTestEnvironment.h"

class PreviewWindowScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void windowWithOutlineAndTabs();
};

void PreviewWindowScreenshotTest::windowWithOutlineAndTabs() {
  const QString book = qtestsupport::TestRoot() + "/keepers-book.pdf";
  QVERIFY(outlinetest::WriteOutlinedPdf(
      book, {"The keeper lights the lamp at dusk", "Every keeper logs the ships", "The storm passes the keeper"}));
  PreviewWindow window;
  window.resize(980, 640);
  PreviewDocument document;
  document.path = book;
  document.sourceID = 1;
  document.documentID = 1;
  document.initialSearchString = "keeper";
  PreviewTabController* tab = window.openTab(nullptr, document);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY(tab->previewController()->hits()->pdfHighlighter()->finished());
  QTRY_VERIFY(tab->outlineView()->isVisible());
  tab->outlineView()->expandAll();
  QTest::qWait(300);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(&window, "preview_window_outline")));

  PreviewDocument other = document;
  other.path = qtestsupport::TestRoot() + "/second.pdf";
  QVERIFY(outlinetest::WriteOutlinedPdf(other.path, {"A keeper", "", ""}));
  window.openTab(nullptr, other);
  QTRY_VERIFY(window.tabView()->tabBar()->isVisible());
  QTest::qWait(300);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(&window, "preview_window_tabs")));
}

QUORVAL_QTEST_MAIN(PreviewWindowScreenshotTest)
#include "PreviewWindow_screenshot_test.moc"
