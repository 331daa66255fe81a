// The PDF road from a search window's rows, over the real local indexer: a found PDF file is
// shown in the PDF viewer with its hit, a text file beside it in the text view; a PDF that is
// gone since it was indexed falls back to the text the index holds.
#include <QSignalSpy>
#include <QTest>

#include "../../search/tests/ResultRowsFixture.h"
#include "PdfFixture.h"
#include "PreviewWindowFixture.h"
#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfPageImages.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewOccurrences.h"
#include "preview/PreviewPane.h"
#include "search/MatchesTable.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "shell/QuorvalApp.h"

class PreviewPDFRowsTest : public previewtest::FoundRowsTest {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void aFoundPdfShowsInThePdfViewerWithItsHit();
  void aTextRowBesideItShowsInTheTextView();
  void aPdfGoneSinceIndexingShowsTheIndexedText();
};

void PreviewPDFRowsTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(mDocs, {{"notes.txt", "the quillwort grows by the pond"}}));
  QVERIFY(pdftest::WritePdf(mDocs + "/herbarium.pdf", {{{{72, 100}, "Pressed leaves of the fern"}},
                                                       {{{72, 300}, "A quillwort from the lake shore"}}}));
  QVERIFY(pdftest::WritePdf(mDocs + "/gone.pdf", {{{{72, 100}, "the quillwort of a lost page"}}}));
  QCOMPARE(previewtest::OpenPreviewWindow(mDocs, 3, mShell, mWindow, mTab), QString());
  QVERIFY(searchtest::SearchFor(mTab, "quillwort", "3 items found"));
}

void PreviewPDFRowsTest::cleanupTestCase() { previewtest::ClosePreviewWindow(mShell, mWindow); }

void PreviewPDFRowsTest::aFoundPdfShowsInThePdfViewerWithItsHit() {
  QSignalSpy requested(preview(), &PreviewController::contentRequested);
  selectRowNamed("herbarium.pdf");
  PreviewPane* pane = preview()->getContainerView();
  QTRY_COMPARE_WITH_TIMEOUT(pane->page(), PreviewPane::kPDF, 20000);
  QCOMPARE(pane->pdfView()->path(), mDocs + "/herbarium.pdf");
  QCOMPARE(pane->pdfView()->pageCount(), 2);
  QTRY_VERIFY(preview()->hits()->pdfHighlighter()->finished());
  QCOMPARE(preview()->hits()->occurrences().size(), 1);
  QCOMPARE(preview()->hits()->occurrences().first().page, 1);
  QCOMPARE(preview()->hits()->currentOccurrence(), 0);
  QCOMPARE(pane->pdfView()->actualCurrentPage(), 1);  // it opened at the hit
  QCOMPARE(preview()->getFilePath(), mDocs + "/herbarium.pdf");
  QCOMPARE(requested.size(), 0);  // the file itself is shown: the index is not asked
  // The owner's list holds the hit and makes it current.
  auto* owner = dynamic_cast<PreviewOccurrences*>(preview()->occurrencesController());
  QVERIFY(owner);
  QVERIFY(owner->isPartOfSearchWindow());
  QCOMPARE(owner->excerpts().size(), 1);
  QCOMPARE(owner->currentOccurrence(), 0);
  QTRY_VERIFY(pane->pdfView()->pageImages()->pageIsRendered(1));
  QTest::qWait(100);
  qtestsupport::SaveScreenshot(mWindow.get(), "preview_search_window_pdf");
}

void PreviewPDFRowsTest::aTextRowBesideItShowsInTheTextView() {
  selectRowNamed("notes.txt");
  PreviewPane* pane = preview()->getContainerView();
  QTRY_COMPARE_WITH_TIMEOUT(pane->page(), PreviewPane::kText, 20000);
  QVERIFY(pane->textView()->toPlainText().contains("the quillwort grows by the pond"));
  QCOMPARE(pane->pdfView()->pageCount(), 0);  // the PDF was let go
}

void PreviewPDFRowsTest::aPdfGoneSinceIndexingShowsTheIndexedText() {
  QVERIFY(QFile::remove(mDocs + "/gone.pdf"));
  selectRowNamed("gone.pdf");
  PreviewPane* pane = preview()->getContainerView();
  QTRY_VERIFY_WITH_TIMEOUT(pane->textView()->toPlainText().contains("quillwort of a lost page"), 20000);
  QCOMPARE(pane->page(), PreviewPane::kText);
}

QUORVAL_QTEST_MAIN_WITH_APP(PreviewPDFRowsTest, QuorvalApp)
#include "PreviewPDFRows_test.moc"
