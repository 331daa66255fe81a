// Screenshots of the web viewer under a private X server: a page with the hits of two search
// words highlighted in their colours and marked on the scroller beside it, then a hit further
// down made current, then a local page whose remote content was refused, with the bar that
// offers it. Kept in build/screenshots/.
#include <QTest>

#include "WebPreviewFixture.h"
#include "preview/JVMarkedScroller.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "preview/WebHitHighlighter.h"
#include "preview/WebPreviewHolder.h"

class PreviewWebScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void pageWithHitsAndMarks();
  void remoteContentBar();

private:
  std::unique_ptr<PreviewController> show(const QByteArray& page, const QString& words);
};

std::unique_ptr<PreviewController> PreviewWebScreenshotTest::show(const QByteArray& page, const QString& words) {
  auto preview = std::make_unique<PreviewController>(nullptr);
  PreviewPane* pane = preview->getContainerView();
  pane->resize(720, 520);
  pane->show();
  if (!QTest::qWaitForWindowExposed(pane)) return nullptr;
  preview->setSearchString(words, true);
  QSignalSpy finished(preview->hits()->webHighlighter(), &WebHitHighlighter::highlightingFinished);
  preview->updatePreviewWithWebFile(webtest::WritePage("shot.html", page), "shot.html", 0, 1);
  if (!finished.wait(30000)) return nullptr;
  return preview;
}

void PreviewWebScreenshotTest::pageWithHitsAndMarks() {
  QByteArray body = "<h1>The lighthouse log</h1>";
  for (int i = 1; i <= 40; ++i) {
    body += "<p>Night " + QByteArray::number(i) + ". The <b>keeper</b> climbs the stairs and trims the wick.";
    if (i % 7 == 0) body += " A ship passes far out, its <i>light</i> low on the water.";
    body += "</p>";
  }
  auto preview =
      show("<html><head><title>Log</title></head><body style=\"font-family: sans-serif\">" + body + "</body></html>",
           "keeper light");
  QVERIFY(preview);
  PreviewPane* pane = preview->getContainerView();
  // 40 keepers and 5 lights (the lighthouse of the heading is another word).
  QCOMPARE(preview->hits()->webHighlighter()->occurrences().size(), 45);
  QCOMPARE(pane->webHolder()->scroller()->marks().size(), 45);
  QTest::qWait(300);  // let the compositor draw the page before it is grabbed
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(pane, "preview_web_hits")));
  preview->goToOccurrence(30);
  QTRY_VERIFY_WITH_TIMEOUT(pane->webHolder()->scroller()->value() > 0, 10000);
  QTest::qWait(300);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(pane, "preview_web_hit_31")));
}

void PreviewWebScreenshotTest::remoteContentBar() {
  auto preview = show(
      "<html><body><p>A picture of the keeper, from the network:</p><img src=\"http://127.0.0.1:9/p.png\" width=64 "
      "height=64></body></html>",
      "keeper");
  QVERIFY(preview);
  QTRY_VERIFY_WITH_TIMEOUT(!preview->getContainerView()->webHolder()->remoteContentBar()->isHidden(), 10000);
  QTest::qWait(300);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(preview->getContainerView(), "preview_web_remote_content")));
}

QUORVAL_QTEST_MAIN(PreviewWebScreenshotTest)
#include "PreviewWeb_screenshot_test.moc"
