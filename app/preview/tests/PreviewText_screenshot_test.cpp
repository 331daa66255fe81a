// Screenshots of the preview under a private X server: an indexed text with its header lines
// and the hits of two search words coloured, the marks of the hits on the scroll bar, and the
// first hit current. Kept in build/screenshots/.
#include <QTest>

#include "preview/JVMarkedScroller.h"
#include "preview/MoreTextView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "qtestsupport/QtTestEnvironment.h"

class PreviewTextScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void textWithHitsAndMarks();
  void longTextFarDown();
};

void PreviewTextScreenshotTest::textWithHitsAndMarks() {
  PreviewController preview(nullptr);
  PreviewPane* pane = preview.getContainerView();
  pane->resize(640, 480);
  pane->show();
  QVERIFY(QTest::qWaitForWindowExposed(pane));
  QString body;
  for (int i = 1; i <= 60; ++i) {
    body += QString("Night %1. The keeper climbs the stairs and trims the wick.").arg(i);
    body += i % 7 == 0 ? " A ship passes far out, its light low on the water.\n" : "\n";
  }
  preview.setSearchString("keeper light", true);
  IndexedContent content;
  content.path = "/docs/lighthouse-log.txt";
  content.title = "The lighthouse log";
  content.people = "Ann Keeper⦚Tom Rowe";
  content.tags = "log‖ↂ‖coast";
  content.text = body;
  preview.updatePreviewWithContents(content);
  QTRY_VERIFY(preview.hits()->textHighlighter()->finished());
  // 60 keepers and 8 lights in the body, a keeper among the people.
  QCOMPARE(preview.hits()->textHighlighter()->occurrences().size(), 69);
  QCOMPARE(pane->scroller()->marks().size(), preview.hits()->textHighlighter()->occurrences().size());
  preview.goToOccurrence(0);
  QTest::qWait(150);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(pane, "preview_text_hits"));
  // Further down: the current hit 36 points below the top.
  preview.goToOccurrence(40);
  QTest::qWait(150);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(pane, "preview_text_hit_41"));
}

void PreviewTextScreenshotTest::longTextFarDown() {
  // 20,000 lines (about 1.4 MB), a keeper on every twentieth: 1,000 hits and their marks; the
  // view goes to hit 900, far below what was laid out when it was asked.
  PreviewController preview(nullptr);
  PreviewPane* pane = preview.getContainerView();
  pane->resize(640, 480);
  pane->show();
  QVERIFY(QTest::qWaitForWindowExposed(pane));
  QString body;
  for (int i = 1; i <= 20000; ++i)
    body += QString("Watch %1. %2 the wick, the glass and the log of the night.\n")
                .arg(i)
                .arg(i % 20 == 0 ? "The keeper trims" : "Someone checks");
  preview.setSearchString("keeper", true);
  IndexedContent content;
  content.path = "/docs/long-log.txt";
  content.text = body;
  preview.updatePreviewWithContents(content);
  QTRY_VERIFY(preview.hits()->textHighlighter()->finished());
  QCOMPARE(preview.hits()->textHighlighter()->occurrences().size(), 1000);
  MoreTextView* view = pane->textView();
  QTRY_VERIFY(view->layoutComplete());
  preview.goToOccurrence(900);
  QTRY_VERIFY(!view->showingPending());
  QCOMPARE(view->textCursor().selectedText(), QString("keeper"));
  QTest::qWait(150);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(pane, "preview_long_text_hit_901")));
}

QUORVAL_QTEST_MAIN(PreviewTextScreenshotTest)
#include "PreviewText_screenshot_test.moc"
