// Preview windows from a search window's rows, over the real local indexer: View (View in
// Quorval) opens the selected row in a tab of a preview window with its hits, View again selects
// that tab; the info pane under the search tab's preview describes the row; a preview window
// left open after its search window closes goes without touching the tab that is gone.
#include <QLabel>
#include <QTest>

#include "../../search/tests/ResultRowsFixture.h"
#include "PdfFixture.h"
#include "PreviewWindowFixture.h"
#include "preview/InfoViewController.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewWindow.h"
#include "search/MatchesTable.h"

class PreviewWindowRowsTest : public previewtest::FoundRowsTest {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void viewOpensTheRowInAPreviewWindowOnce();
  void aTabMovesToANewWindow();
  void aPreviewWindowOutlivesItsSearchWindow();
};

void PreviewWindowRowsTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(mDocs, {{"notes.txt", "the quillwort grows by the pond"}}));
  QVERIFY(pdftest::WritePdf(mDocs + "/herbarium.pdf", {{{{72, 100}, "Pressed leaves of the fern"}},
                                                       {{{72, 300}, "A quillwort from the lake shore"}}}));
  QCOMPARE(previewtest::OpenPreviewWindow(mDocs, 2, mShell, mWindow, mTab), QString());
  PreviewWindow::installFactory();
  QVERIFY(searchtest::SearchFor(mTab, "quillwort", "2 items found"));
}

void PreviewWindowRowsTest::cleanupTestCase() { previewtest::ClosePreviewWindow(mShell, mWindow); }

void PreviewWindowRowsTest::viewOpensTheRowInAPreviewWindowOnce() {
  const int row = int(searchtest::RowNames(mTab->matches()).indexOf("herbarium.pdf"));
  QVERIFY(row >= 0);
  mTab->matchesTable()->selectRow(row);
  // The info pane under the tab's preview describes the row.
  auto* info = mTab->findChild<InfoViewController*>();
  QVERIFY(info);
  QTRY_COMPARE(info->pathField()->text(), mDocs + "/herbarium.pdf");
  QTRY_VERIFY(!info->modifiedField()->text().isEmpty());

  QVERIFY(mTab->validateToolbarItemIdentifier("DetachMatchItemID"));
  mTab->toolbarActionWithIdentifier("DetachMatchItemID");
  QCOMPARE(int(mShell->windows().previewWindows().size()), 1);
  auto* window = dynamic_cast<PreviewWindow*>(mShell->windows().previewWindows().front().get());
  QVERIFY(window && window->isVisible());
  QCOMPARE(window->tabCount(), 1);
  PreviewController* preview = window->selectedPreviewTabController()->previewController();
  QTRY_VERIFY_WITH_TIMEOUT(preview->hits()->pdfHighlighter()->finished() && !preview->hits()->occurrences().isEmpty(),
                           20000);
  QCOMPARE(preview->hits()->occurrences().size(), 1);
  QCOMPARE(preview->hits()->occurrences().first().page, 1);
  QCOMPARE(window->windowTitle(), QString("herbarium.pdf"));
  // Again: the window that "OpenDocumentsInTabs" picks already shows the row.
  mTab->toolbarActionWithIdentifier("DetachMatchItemID");
  QCOMPARE(window->tabCount(), 1);
}

void PreviewWindowRowsTest::aTabMovesToANewWindow() {
  auto* window = dynamic_cast<PreviewWindow*>(mShell->windows().previewWindows().front().get());
  PreviewDocument notes;
  notes.path = mDocs + "/notes.txt";
  notes.sourceID = 1;
  PreviewTabController* moved = window->openTab(mTab, notes);
  QCOMPARE(window->tabCount(), 2);
  window->validateMenuItems();
  QVERIFY(window->moveTabAction()->isEnabled());
  window->moveTabToNewWindow();
  QCOMPARE(int(mShell->windows().previewWindows().size()), 2);
  auto* other = dynamic_cast<PreviewWindow*>(mShell->windows().previewWindows().back().get());
  QCOMPARE(window->tabCount(), 1);
  QCOMPARE(other->tabCount(), 1);
  QCOMPARE(other->selectedPreviewTabController(), moved);
  QCOMPARE(other->windowTitle(), QString("notes.txt"));
  QCOMPARE(window->windowTitle(), QString("herbarium.pdf"));
  // The moved tab's window closes with its one tab; the first window stays.
  other->closeTab();
  QTRY_COMPARE(int(mShell->windows().previewWindows().size()), 1);
  QCOMPARE(mShell->windows().previewWindows().front().get(), static_cast<PreviewWindowController*>(window));
}

void PreviewWindowRowsTest::aPreviewWindowOutlivesItsSearchWindow() {
  QCOMPARE(int(mShell->windows().previewWindows().size()), 1);
  auto* window = dynamic_cast<PreviewWindow*>(mShell->windows().previewWindows().front().get());
  PreviewController* preview = window->selectedPreviewTabController()->previewController();
  QVERIFY(preview->searchTabController() == mTab);
  mWindow.reset();  // the search window, its tab with it
  mTab = nullptr;
  QVERIFY(!preview->searchTabController());
  QVERIFY(window->isVisible());
  // Its one tab closed: the window closes and the shell lets it go.
  window->closeTab();
  QTRY_VERIFY(mShell->windows().previewWindows().empty());
}

QUORVAL_QTEST_MAIN(PreviewWindowRowsTest)
#include "PreviewWindowRows_test.moc"
