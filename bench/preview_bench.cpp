// The preview of a long plain text, offscreen with real widgets: a 5 MB text with 10,000 hits
// of the search word. Prints the time from handing the content over to the first hit shown
// and to all hits coloured and marked, and the longest stretch the main thread was busy (a
// zero-delay timer measures the gaps between passes of the event loop).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include <QTextCursor>

#include "preview/MoreTextView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "qtestsupport/QtTestEnvironment.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qtestsupport::PrepareEnvironment();
  {
    QApplication app(argc, argv);
    // 10,000 lines of about 500 characters, one hit per line.
    const QString filler = QString("the quiet harbour lies under the north wind and the ledger ").repeated(8);
    QString text;
    text.reserve(5'200'000);
    for (int i = 0; i < 10000; ++i) text += QString("line %1 keeper ").arg(i) + filler + '\n';
    std::printf("text: %.2f MB, 10,000 hits\n", text.size() * 1.0 / 1e6);

    {
      // The parts alone: laying the text out, and colouring 50 hits far down.
      MoreTextView view;
      view.resize(800, 600);
      view.show();
      QElapsedTimer part;
      part.start();
      view.setPlainText(text, MoreTextView::WidthFont::PlainText);
      std::printf("text laid out (setPlainText): %.1f ms\n", part.nsecsElapsed() / 1e6);
      part.restart();
      const double y = view.pointForCharacterAtIndex(int(text.size()) - 10).y();
      std::printf("point of the last character (%.0f): %.1f ms\n", y, part.nsecsElapsed() / 1e6);
      part.restart();
      QTextCursor cursor(view.document());
      QTextCharFormat bold;
      bold.setFontWeight(QFont::Bold);
      for (int i = 0; i < 50; ++i) {
        cursor.setPosition(int(text.size()) / 2 + i * 500);
        cursor.setPosition(int(text.size()) / 2 + i * 500 + 6, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(bold);
      }
      std::printf("50 hits coloured: %.1f ms\n", part.nsecsElapsed() / 1e6);
    }
    PreviewController preview(nullptr);
    preview.getContainerView()->resize(800, 600);
    preview.getContainerView()->show();
    preview.setSearchString("keeper", true);

    QElapsedTimer clock, gap;
    double firstHitMs = -1, allMs = -1, longest = 0;
    QObject::connect(preview.highlighter(), &TextHitHighlighter::firstOccurrencesReady, [&] { firstHitMs = clock.nsecsElapsed() / 1e6; });
    QObject::connect(preview.highlighter(), &TextHitHighlighter::highlightingFinished, [&] {
      allMs = clock.nsecsElapsed() / 1e6;
      app.quit();
    });
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longest = std::max(longest, gap.nsecsElapsed() / 1e6);
      gap.restart();
    });
    IndexedContent content;
    content.path = "/bench/long.txt";
    content.text = text;
    QTimer::singleShot(0, [&] {
      clock.start();
      gap.start();
      ticker.start();
      preview.updatePreviewWithContents(content);  // laying the text out counts as a stretch
    });
    QTimer::singleShot(120000, &app, &QApplication::quit);
    app.exec();
    std::printf("first hit shown: %.1f ms (target <= 100)\n", firstHitMs);
    std::printf("all hits coloured and marked: %.1f ms (target <= 1000); occurrences %lld\n", allMs,
                static_cast<long long>(preview.highlighter()->occurrences().size()));
    std::printf("longest main-thread stretch: %.1f ms (target <= 100)\n", longest);
  }
  qtestsupport::CleanEnvironment();
  return 0;
}
