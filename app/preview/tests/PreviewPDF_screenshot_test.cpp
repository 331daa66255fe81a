// Screenshots of the PDF viewer under a private X server: a two-page document with the hits
// of two search words drawn over the pages in their colours, their marks on the scroll bar,
// and the current hit; then the same document two pages side by side, its context menu and
// its Go to Page prompt. Kept in build/screenshots/.
#include <QInputDialog>
#include <QTest>

#include "../src/PdfViewMenu.h"

#include "PdfFixture.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MorePDFView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfPageImages.h"
#include "preview/PdfViewCommands.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/UserDefaults.h"

class PreviewPDFScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void pdfWithHitsAndMarks();
};

void PreviewPDFScreenshotTest::pdfWithHitsAndMarks() {
  QList<QList<pdftest::Line>> pages(2);
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 40; ++i)
      pages[p].append({{60, 70.0 + i * 18},
                       QString("Night %1. The keeper climbs the stairs%2")
                           .arg(p * 40 + i + 1)
                           .arg(i % 6 == 0 ? " by lamp light." : ".")});
  const QString path = qtestsupport::TestRoot() + "/lighthouse-log.pdf";
  QVERIFY(pdftest::WritePdf(path, pages));
  PreviewController preview(nullptr);
  PreviewPane* pane = preview.getContainerView();
  pane->resize(640, 560);
  pane->show();
  QVERIFY(QTest::qWaitForWindowExposed(pane));
  preview.setSearchString("keeper light", true);
  preview.updatePreviewWithPDFFile(path);
  QTRY_COMPARE(pane->page(), PreviewPane::kPDF);
  QTRY_VERIFY(preview.hits()->pdfHighlighter()->finished());
  QCOMPARE(preview.hits()->occurrences().size(), 80 + 14);
  QCOMPARE(pane->pdfScroller()->marks().size(), 94);
  QTRY_VERIFY(pane->pdfView()->pageImages()->pageIsRendered(0));
  preview.goToOccurrence(2);
  QTest::qWait(200);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(pane, "preview_pdf_hits")));
  pane->pdfView()->commands()->displayFacingPages();
  QTRY_VERIFY(pane->pdfView()->pageImages()->pageIsRendered(1));
  QTest::qWait(200);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(pane, "preview_pdf_two_pages")));
  PdfViewMenu menu(pane->pdfView());
  menu.popup(pane->pdfView()->mapToGlobal(QPoint(200, 120)));
  QTRY_VERIFY(menu.isVisible());
  QTest::qWait(200);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenShot("preview_pdf_menu")));
  menu.close();
  pane->pdfView()->commands()->goToOtherPage();
  auto* prompt = pane->pdfView()->findChild<QInputDialog*>();
  QVERIFY(prompt);
  QTRY_VERIFY(prompt->isVisible());
  QTest::qWait(200);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenShot("preview_pdf_go_to_page")));
  prompt->reject();
  UserDefaults::standardUserDefaults().removeObjectForKey("PDFDisplayMode");
}

QUORVAL_QTEST_MAIN(PreviewPDFScreenshotTest)
#include "PreviewPDF_screenshot_test.moc"
