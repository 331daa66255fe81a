// The quick preview and the toolbar's zoom over found rows of the real local indexer with the
// preview installed: the quick preview shows a PDF in the PDF viewer and a text in the text
// view, follows the arrows as the results' Up and Down, and keeps the picture for a file no
// viewer takes; the zoom item's segments follow the viewer shown in the preview pane and
// zoom it.
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "PdfFixture.h"
#include "PreviewWindowFixture.h"
#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/PdfViewScale.h"
#include "preview/PreviewPane.h"
#include "preview/QuickPreviewFileView.h"
#include "search/CommandRouter.h"
#include "search/MatchesTable.h"
#include "search/PopoverThumbnailView.h"
#include "search/QuickPreviewPanel.h"
#include "search/ResultActions.h"
#include "search/SearchTabCommands.h"
#include "search/TabToolbarValidation.h"
#include "shell/QuorvalApp.h"

class QuickPreviewRowsTest : public previewtest::FoundRowsTest {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void theQuickPreviewShowsFilesInTheViewers();
  void theZoomFollowsTheViewerShown();

private:
  int rowNamed(const QString& name) const { return int(searchtest::RowNames(mTab->matches()).indexOf(name)); }
};

void QuickPreviewRowsTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(mDocs, {{"notes.txt", "the quillwort grows by the pond"}}));
  QVERIFY(pdftest::WritePdf(mDocs + "/herbarium.pdf", {{{{72, 100}, "A quillwort from the lake shore"}}}));
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QVERIFY(image.save(mDocs + "/quillwort.png"));
  QCOMPARE(previewtest::OpenPreviewWindow(mDocs, 3, mShell, mWindow, mTab), QString());
  QVERIFY(searchtest::SearchFor(mTab, "quillwort", "3 items found"));
}

void QuickPreviewRowsTest::cleanupTestCase() { previewtest::ClosePreviewWindow(mShell, mWindow); }

void QuickPreviewRowsTest::theQuickPreviewShowsFilesInTheViewers() {
  MatchesTable* table = mTab->matchesTable();
  table->selectRow(rowNamed("herbarium.pdf"));
  mTab->toolbarActionWithIdentifier("QuickLookMatchItemID");
  QuickPreviewPanel* panel = mTab->resultViews()->resultActions()->quickPreviewPanel();
  QVERIFY(panel && panel->isVisible());
  auto* viewers = dynamic_cast<QuickPreviewFileView*>(panel->viewer());
  QVERIFY(viewers);
  QVERIFY(panel->showsViewer());
  QTRY_COMPARE(viewers->currentWidget(), static_cast<QWidget*>(viewers->pdfView()));
  QCOMPARE(viewers->shownPath(), mDocs + "/herbarium.pdf");
  // The arrows step through the results, and the panel follows.
  const QStringList names = searchtest::RowNames(mTab->matches());
  const int first = rowNamed("herbarium.pdf");
  const int next = first + 1 < names.size() ? first + 1 : first - 1;
  QTest::keyClick(panel, next > first ? Qt::Key_Right : Qt::Key_Left);
  QCOMPARE(mTab->resultViews()->selectedResultRows(), QList<int>{next});
  QCOMPARE(panel->shownPath(), mTab->matches()->pathAt(next));
  // The text in the text view; the picture alone for a file no viewer takes.
  table->selectRow(rowNamed("notes.txt"));
  QCOMPARE(panel->shownPath(), mDocs + "/notes.txt");
  QCOMPARE(viewers->shownPath(), mDocs + "/notes.txt");
  QVERIFY(panel->showsViewer());
  QTRY_COMPARE(viewers->currentWidget(), static_cast<QWidget*>(viewers->textView()));
  QTRY_COMPARE(viewers->textView()->toPlainText(), QString("the quillwort grows by the pond"));
  table->selectRow(rowNamed("quillwort.png"));
  QVERIFY(!panel->showsViewer());
  QTRY_VERIFY(!panel->thumbnailView()->thumbnail().isNull());
  panel->close();
}

void QuickPreviewRowsTest::theZoomFollowsTheViewerShown() {
  QVERIFY(mTab->layoutManager()->previewVisible());
  PreviewPane* pane = preview()->getContainerView();
  // A text: out, actual size and in; no fit.
  mTab->matchesTable()->selectRow(rowNamed("notes.txt"));
  QTRY_COMPARE(pane->page(), PreviewPane::kText);
  const QList<bool> textSegments = {true, true, true, false};
  for (int segment = 0; segment < 4; ++segment)
    QCOMPARE(TabToolbarValidation::zoomSegmentEnabled(*mTab, segment), textSegments[segment]);
  const qreal size = pane->textView()->font().pointSizeF();
  mTab->commandRouter()->commands()->zoomIn();
  mTab->commandRouter()->commands()->zoomIn();
  QVERIFY(pane->textView()->font().pointSizeF() > size);
  mTab->commandRouter()->commands()->zoomActualSize();
  QCOMPARE(pane->textView()->font().pointSizeF(), size);
  // A PDF: every segment, to fit included.
  mTab->matchesTable()->selectRow(rowNamed("herbarium.pdf"));
  QTRY_COMPARE(pane->page(), PreviewPane::kPDF);
  for (int segment = 0; segment < 4; ++segment) QVERIFY(TabToolbarValidation::zoomSegmentEnabled(*mTab, segment));
  const double scale = pane->pdfView()->scale()->scaleFactor();
  mTab->commandRouter()->commands()->zoomIn();
  QVERIFY(pane->pdfView()->scale()->scaleFactor() > scale);
  // The hidden pane: the item is off.
  mTab->toolbarActionWithIdentifier("PreviewMatchItemID");
  QVERIFY(!mTab->validateToolbarItemIdentifier("zoomItemID"));
  mTab->toolbarActionWithIdentifier("PreviewMatchItemID");
  QVERIFY(mTab->validateToolbarItemIdentifier("zoomItemID"));
}

QUORVAL_QTEST_MAIN_WITH_APP(QuickPreviewRowsTest, QuorvalApp)
#include "QuickPreviewRows_test.moc"
