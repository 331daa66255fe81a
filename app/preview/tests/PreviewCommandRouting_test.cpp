// Menu commands of a search tab reaching its preview, over the real local indexer: while the
// preview shows a document, a command only its text view carries out goes to that view (and
// the tab answers for it), the preview controller's own commands go to it; with the preview
// hidden neither is reachable and the tab answers for itself.
#include <QTest>
#include <QTextEdit>

#include "PreviewWindowFixture.h"
#include "preview/MoreTextView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewPane.h"
#include "search/CommandRouter.h"
#include "search/MatchesTable.h"
#include "search/SearchTabCommands.h"
#include "search/SearchTabLayout.h"
#include "shell/QuorvalApp.h"

class PreviewCommandRoutingTest : public previewtest::FoundRowsTest {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void commandsFollowTheShownPreview();
};

void PreviewCommandRoutingTest::initTestCase() {
  const QString docs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(docs, {{"lighthouse.txt", "the lighthouse keeper rows out at night"}}));
  QCOMPARE(previewtest::OpenPreviewWindow(docs, 1, mShell, mWindow, mTab), QString());
  QVERIFY(searchtest::SearchFor(mTab, "keeper", "1 item found"));
}

void PreviewCommandRoutingTest::cleanupTestCase() { previewtest::ClosePreviewWindow(mShell, mWindow); }

void PreviewCommandRoutingTest::commandsFollowTheShownPreview() {
  auto* preview = static_cast<PreviewController*>(mTab->preview());
  CommandRouter* router = mTab->commandRouter();
  mTab->matchesTable()->selectRow(0);
  PreviewPane* pane = preview->getContainerView();
  QTRY_COMPARE_WITH_TIMEOUT(pane->page(), PreviewPane::kText, 20000);
  QTRY_VERIFY_WITH_TIMEOUT(pane->textView()->toPlainText().contains("lighthouse keeper"), 20000);

  // "selectAll" is the text view's alone: it goes there and does what it says.
  QCOMPARE(preview->targetPreview(), static_cast<QWidget*>(pane->textView()));
  QVERIFY(router->respondsToSelector("selectAll"));
  QCOMPARE(router->targetForSelector("selectAll"), static_cast<QObject*>(pane->textView()));
  QVERIFY(router->performSelector("selectAll"));
  QCOMPARE(pane->textView()->textCursor().selectionStart(), 0);
  QCOMPARE(pane->textView()->textCursor().selectionEnd(), int(pane->textView()->toPlainText().size()));
  // The preview controller's own command goes to it; the tab's own commands stay the tab's.
  QCOMPARE(router->targetForSelector("toggleTextOnly"), static_cast<QObject*>(preview));
  QCOMPARE(router->targetForSelector("toggleIndexStatus"), static_cast<QObject*>(router->commands()));

  // Hidden, the preview answers nothing.
  mTab->toolbarActionWithIdentifier("PreviewMatchItemID");
  QVERIFY(!mTab->layoutManager()->previewVisible());
  QVERIFY(!router->respondsToSelector("selectAll"));
  QCOMPARE(router->targetForSelector("selectAll"), static_cast<QObject*>(mTab));
  QCOMPARE(router->targetForSelector("toggleTextOnly"), static_cast<QObject*>(mTab));
  QVERIFY(!router->performSelector("toggleTextOnly"));
  mTab->toolbarActionWithIdentifier("PreviewMatchItemID");
  QVERIFY(router->respondsToSelector("selectAll"));
}

QUORVAL_QTEST_MAIN_WITH_APP(PreviewCommandRoutingTest, QuorvalApp)
#include "PreviewCommandRouting_test.moc"
