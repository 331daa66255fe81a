// The preview of a search window's selected rows, over the real local indexer: one row shows
// the document the index holds, with the search word's hits; content for another request is
// ignored; several rows show how many are selected and a grid of their thumbnails, and ask
// for no content; the toolbar's Preview
// shows and hides the pane and the layout is kept.
#include <QSignalSpy>
#include <QTest>

#include "PreviewWindowFixture.h"
#include "../../search/tests/ResultRowsFixture.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MoreTextView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewPane.h"
#include "preview/SelectedResultsGrid.h"
#include "preview/TextHitHighlighter.h"
#include "search/MatchesModel.h"
#include "search/MatchesTable.h"
#include "search/PreviewHandoff.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "shell/QuorvalApp.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/QuickLookThumbnailSheetView.h"

class PreviewRowsTest : public previewtest::FoundRowsTest {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void oneRowShowsItsIndexedTextWithTheHits();
  void contentOfAnotherRequestIsIgnored();
  void severalRowsShowTheirCountAndAskForNothing();
  void togglePreviewHidesAndShowsThePaneAndTheLayoutIsKept();

private:
  MatchesTable* mTable = nullptr;
};

void PreviewRowsTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(mDocs, {
                                                {"lighthouse.txt", "the lighthouse keeper rows out at night"},
                                                {"harbour.txt", "the harbour keeper counts the boats"},
                                                {"shop.txt", "keep the change"},
                                            }));
  // These rows are shown as the index holds them (a text file's own viewer is the file road's).
  PreviewKinds::storeKindForExtension("txt", PreviewKinds::PreviewTypeText);
  QCOMPARE(previewtest::OpenPreviewWindow(mDocs, 3, mShell, mWindow, mTab), QString());
  mTable = mTab->matchesTable();
  QVERIFY(mTab->layoutManager()->previewVisible());  // the pane holds the preview: it takes room
  QVERIFY(searchtest::SearchFor(mTab, "keeper", "2 items found"));
}

void PreviewRowsTest::cleanupTestCase() {
  previewtest::ClosePreviewWindow(mShell, mWindow);
}

void PreviewRowsTest::oneRowShowsItsIndexedTextWithTheHits() {
  QSignalSpy requested(preview(), &PreviewController::contentRequested);
  selectRowNamed("lighthouse.txt");
  QTRY_COMPARE(requested.size(), 1);
  QCOMPARE(preview()->requestMatchContentTag(), requested.first().first().value<uint32_t>());
  PreviewPane* pane = preview()->getContainerView();
  QTRY_COMPARE_WITH_TIMEOUT(pane->page(), PreviewPane::kText, 20000);
  QVERIFY2(pane->textView()->toPlainText().contains("the lighthouse keeper rows out at night"),
           qPrintable(pane->textView()->toPlainText()));
  QCOMPARE(preview()->getFilePath(), mDocs + "/lighthouse.txt");
  QTRY_VERIFY(preview()->hits()->textHighlighter()->finished());
  QCOMPARE(preview()->hits()->textHighlighter()->occurrences().size(), 1);
  const Occurrence& hit = preview()->hits()->textHighlighter()->occurrences().first();
  QCOMPARE(pane->textView()->toPlainText().mid(hit.location, hit.length), QString("keeper"));
  QCOMPARE(pane->scroller()->marks().size(), 1);
  QCOMPARE(preview()->hits()->currentOccurrence(), 0);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(mWindow.get(), "preview_search_window"));
}

void PreviewRowsTest::contentOfAnotherRequestIsIgnored() {
  selectRowNamed("harbour.txt");
  PreviewPane* pane = preview()->getContainerView();
  QTRY_VERIFY_WITH_TIMEOUT(pane->textView()->toPlainText().contains("harbour keeper"), 20000);
  const uint32_t tag = preview()->requestMatchContentTag();
  // A receiver beside it asks for another row: that content is not laid out here.
  preview()->receivedContentForPath("/elsewhere.txt", 0, 1, "not this text", "", "", "", "", "", "", "", tag + 1);
  QVERIFY(pane->textView()->toPlainText().contains("harbour keeper"));
  // The same tag again is shown again.
  preview()->receivedContentForPath("/again.txt", 0, 1, "shown again", "T", "", "", "", "", "", "a‖ↂ‖b", tag);
  QCOMPARE(pane->textView()->toPlainText(), QString("Title: T\nTags: a / b\n\nshown again"));
}

void PreviewRowsTest::severalRowsShowTheirCountAndAskForNothing() {
  QSignalSpy requested(preview(), &PreviewController::contentRequested);
  mTable->selectAll();
  PreviewPane* pane = preview()->getContainerView();
  QTRY_COMPARE(pane->page(), PreviewPane::kItems);
  QCOMPARE(pane->itemsLabel()->text(), QString("2 items selected"));
  QCOMPARE(preview()->getItems(), (QList<int>{0, 1}));
  QVERIFY(!mTab->previewHandoff()->refreshPending());
  QCOMPARE(requested.size(), 0);
  // Under the count, the rows' thumbnails in the order of the results, whatever the order of
  // the selection.
  mTable->clearSelection();
  mTable->selectionModel()->select(mTable->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  mTable->selectionModel()->select(mTable->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTRY_COMPARE(preview()->getItems().size(), 2);
  QuickLookThumbnailSheetView* grid = pane->itemsGrid()->sheet();
  QTRY_VERIFY(grid->isVisible());
  QCOMPARE(grid->model()->rowCount(), 2);
  QStringList paths;
  for (int row = 0; row < 2; ++row) paths << grid->model()->index(row, 0).data(MatchesModel::PathRole).toString();
  QCOMPARE(paths, (QStringList{mTab->matches()->pathAt(0), mTab->matches()->pathAt(1)}));
  QVERIFY(!paths.first().isEmpty());
  QCOMPARE(grid->accessibleName(), QString("Selected items"));
  QTRY_VERIFY(grid->numberOfRows() > 0);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(mWindow.get(), "preview_selected_rows_grid"));
  // One row again: its document, not the grid.
  selectRowNamed("harbour.txt");
  QTRY_COMPARE_WITH_TIMEOUT(pane->page(), PreviewPane::kText, 20000);
}

void PreviewRowsTest::togglePreviewHidesAndShowsThePaneAndTheLayoutIsKept() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  SearchTabLayout* layout = mTab->layoutManager();
  QVERIFY(mTab->validateToolbarItemIdentifier("PreviewMatchItemID"));
  QVERIFY(layout->previewVisible());
  mTab->toolbarActionWithIdentifier("PreviewMatchItemID");
  QVERIFY(!layout->previewVisible());
  QTRY_VERIFY(defaults.boolForKey("browserLayoutPreviewCollapsed"));
  // Hidden, the preview is handed nothing.
  const int requests = mTab->previewHandoff()->requestCount();
  mTable->selectRow(0);
  QTest::qWait(PreviewHandoff::kDelayMs + 100);  // nothing to wait for: no request comes past the delay
  QCOMPARE(mTab->previewHandoff()->requestCount(), requests);
  mTab->toolbarActionWithIdentifier("PreviewMatchItemID");
  QVERIFY(layout->previewVisible());
  QTRY_VERIFY(!defaults.boolForKey("browserLayoutPreviewCollapsed"));
  // Shown again, the selection reaches it.
  QTRY_COMPARE(preview()->getItems(), QList<int>{0});

  // A divider moved by the user is kept: the size of the results beside or above the preview.
  BetterSplitView* split = layout->layout() == SearchTabLayout::kVerticalLayout ? layout->secondarySplitView()
                                                                                  : layout->mainSplitView();
  const QList<int> sizes = split->sizes();
  QVERIFY(sizes.size() == 2 && sizes[0] > 100);
  split->setSizes({sizes[0] - 60, sizes[1] + 60});
  emit split->splitterMoved(sizes[0] - 60, 1);
  const char* key = layout->layout() == SearchTabLayout::kVerticalLayout ? "browserLayoutVerticalResultsSize"
                                                                          : "browserLayoutHorizontalSecondarySize";
  QTRY_COMPARE(defaults.doubleForKey(key), double(split->sizes()[0]));
}

QUORVAL_QTEST_MAIN_WITH_APP(PreviewRowsTest, QuorvalApp)
#include "PreviewRows_test.moc"
