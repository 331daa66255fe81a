// Screenshots of a preview tab under a private X server: a PDF with its outline (the hits
// counted under its entries), its occurrences and the PDF toolbar; the same PDF with the page
// thumbnails chosen; a text file with the text toolbar and its occurrences. Kept in
// build/screenshots/.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>

#include "OutlineFixture.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfOutlineView.h"
#include "preview/PreviewAccessoryPane.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "preview/PreviewTabToolbar.h"
#include "preview/PreviewWindow.h"
#include "qtestsupport/QtTestEnvironment.h"

class PreviewTabScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void pdfWithOutlineAndThumbnails();
  void textWithItsToolbar();
};

void PreviewTabScreenshotTest::pdfWithOutlineAndThumbnails() {
  const QString book = qtestsupport::TestRoot() + "/keepers-book.pdf";
  QVERIFY(outlinetest::WriteOutlinedPdf(
      book, {"The keeper lights the lamp at dusk", "Every keeper logs the ships", "The storm passes the keeper"}));
  PreviewWindow window;
  window.resize(1000, 660);
  PreviewDocument document;
  document.path = book;
  document.sourceID = 1;
  document.documentID = 1;
  document.initialSearchString = "keeper";
  PreviewTabController* tab = window.openTab(nullptr, document);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY(tab->previewController()->hits()->pdfHighlighter()->finished());
  QTRY_VERIFY(tab->outlineView()->isVisible());
  QTRY_COMPARE(tab->toolbar()->identifier(), QString("PDFPreviewToolbar_v8.6"));
  tab->outlineView()->expandAll();
  QTest::qWait(300);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(&window, "preview_tab_pdf_outline")));

  PreviewAccessoryPane* pane = tab->accessoryPane();
  pane->changeAccessory(PreviewAccessoryPane::kPageThumbnails);
  QTRY_COMPARE(pane->shownAccessory(), int(PreviewAccessoryPane::kPageThumbnails));
  QTest::qWait(200);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(&window, "preview_tab_pdf_thumbnails_place")));
  pane->changeAccessory(PreviewAccessoryPane::kOutline);
}

void PreviewTabScreenshotTest::textWithItsToolbar() {
  const QString notes = qtestsupport::TestRoot() + "/keeper-notes.txt";
  QFile file(notes);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("Monday. The keeper lit the lamp at dusk.\n\nTuesday. Fog; the keeper rang the bell every hour.\n\n"
             "Wednesday. A ship passed close by. The keeper logged her name.\n");
  file.close();
  PreviewWindow window;
  window.resize(900, 520);
  PreviewDocument document;
  document.path = notes;
  document.sourceID = 1;
  document.documentID = 2;
  document.initialSearchString = "keeper";
  PreviewTabController* tab = window.openTab(nullptr, document);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_COMPARE(tab->toolbar()->identifier(), QString("TextPreviewToolbar_v8.6"));
  QTRY_COMPARE(tab->accessoryPane()->occurrenceCount(), 3);
  QTest::qWait(300);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(&window, "preview_tab_text")));
}

QUORVAL_QTEST_MAIN(PreviewTabScreenshotTest)
#include "PreviewTab_screenshot_test.moc"
