// The row road to the web viewer over the real local indexer: a found HTML file shows as a
// page with its hits highlighted, a found text file as its indexed text; WebEngine is not
// started before the first HTML row, and an HTML row whose file is gone shows its indexed text.
#include <QSignalSpy>
#include <QTest>
#include <QProgressBar>
#include <QToolButton>
#include <QWebEngineProfile>

#include "PreviewWindowFixture.h"
#include "../../search/tests/ResultRowsFixture.h"
#include "WebPreviewFixture.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MoreTextView.h"
#include "preview/MoreWebView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewOwnerBar.h"
#include "preview/PreviewPane.h"
#include "preview/PreviewViewerCommands.h"
#include "preview/TextHitHighlighter.h"
#include "preview/WebHitHighlighter.h"
#include "preview/WebPreviewHolder.h"
#include "search/MatchesTable.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "shell/QuorvalApp.h"

class PreviewWebRowsTest : public previewtest::FoundRowsTest {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void aTextRowStartsNoWebEngine();
  void anHtmlRowShowsThePageWithItsHits();
  void anHtmlRowWhoseFileIsGoneShowsItsIndexedText();
};

void PreviewWebRowsTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(
      mDocs, {
                 {"lighthouse.html",
                  "<html><head><title>Log</title></head><body><h1>The log</h1>"
                  "<p>the <b>keeper</b> rows out at night</p><p>the keeper sleeps</p></body></html>"},
                 {"gone.htm", "<html><body><p>a keeper who left</p></body></html>"},
                 {"harbour.txt", "the harbour keeper counts the boats"},
             }));
  QCOMPARE(previewtest::OpenPreviewWindow(mDocs, 3, mShell, mWindow, mTab), QString());
  QVERIFY(searchtest::SearchFor(mTab, "keeper", "3 items found"));
}

void PreviewWebRowsTest::cleanupTestCase() {
  previewtest::ClosePreviewWindow(mShell, mWindow);
}

void PreviewWebRowsTest::aTextRowStartsNoWebEngine() {
  selectRowNamed("harbour.txt");
  PreviewPane* pane = preview()->getContainerView();
  QTRY_COMPARE_WITH_TIMEOUT(pane->page(), PreviewPane::kText, 20000);
  QTRY_VERIFY(preview()->hits()->textHighlighter()->finished());
  QVERIFY(!pane->webHolder()->existingWebView());
  QVERIFY(qApp->findChildren<QWebEngineProfile*>().isEmpty());
}

void PreviewWebRowsTest::anHtmlRowShowsThePageWithItsHits() {
  QSignalSpy requested(preview(), &PreviewController::contentRequested);
  QSignalSpy finished(preview()->hits()->webHighlighter(), &WebHitHighlighter::highlightingFinished);
  selectRowNamed("lighthouse.html");
  PreviewPane* pane = preview()->getContainerView();
  QTRY_COMPARE_WITH_TIMEOUT(pane->page(), PreviewPane::kWeb, 20000);
  QVERIFY(finished.wait(30000));
  QCOMPARE(requested.size(), 0);  // the file itself is shown: no indexed text is asked for
  QCOMPARE(preview()->getFilePath(), mDocs + "/lighthouse.html");
  MoreWebView* view = preview()->getContainerView()->viewerCommands()->webView();
  QVERIFY(view);
  QCOMPARE(view->url(), QUrl::fromLocalFile(mDocs + "/lighthouse.html"));
  QCOMPARE(preview()->hits()->webHighlighter()->occurrences().size(), 2);
  QCOMPARE(webtest::HighlightElementCount(view), 2);
  QCOMPARE(pane->webHolder()->scroller()->marks().size(), 2);
  QCOMPARE(preview()->hits()->currentOccurrence(), 0);
  // The tab's owner bar hears of the page's hits as of a text's: listed, the first current,
  // and its progress stopped once the page is highlighted.
  auto* bar = mWindow->findChild<PreviewOwnerBar*>();
  QVERIFY(bar);
  QCOMPARE(bar->occurrenceExcerpts().size(), 2);
  QCOMPARE(bar->currentOccurrence(), 0);
  QCOMPARE(bar->occurrencesButton()->text(), QString("1/2"));
  QTRY_VERIFY(bar->progress()->isHidden());
  qtestsupport::SaveScreenshot(mWindow.get(), "preview_web_search_window");
  // Back to a text row: the text view, and the page is gone.
  selectRowNamed("harbour.txt");
  QTRY_COMPARE_WITH_TIMEOUT(pane->page(), PreviewPane::kText, 20000);
  QTRY_VERIFY(pane->webHolder()->existingWebView()->url().isEmpty());
}

void PreviewWebRowsTest::anHtmlRowWhoseFileIsGoneShowsItsIndexedText() {
  QVERIFY(QFile::remove(mDocs + "/gone.htm"));
  QSignalSpy requested(preview(), &PreviewController::contentRequested);
  selectRowNamed("gone.htm");
  PreviewPane* pane = preview()->getContainerView();
  QTRY_COMPARE(requested.size(), 1);
  QTRY_COMPARE_WITH_TIMEOUT(pane->page(), PreviewPane::kText, 20000);
  QVERIFY2(pane->textView()->toPlainText().contains("a keeper who left"), qPrintable(pane->textView()->toPlainText()));
}

QUORVAL_QTEST_MAIN_WITH_APP(PreviewWebRowsTest, QuorvalApp)
#include "PreviewWebRows_test.moc"
