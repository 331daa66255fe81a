// The preview of a long plain text, offscreen with real widgets: a 5 MB text with 10,000 hits
// of the search word. Prints the time from handing the content over to the first hit shown
// and to all hits coloured and marked, and the longest stretch the main thread was busy (a
// zero-delay timer measures the gaps between passes of the event loop). Then a 300-page PDF
// written by the bench: the time from asking for the file to the first page with hits shown
// (rendered, its hits drawn), to all hits marked, and the longest main-thread stretch.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QThread>

#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PreviewController.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace {
// 300 A4 pages of 40 lines; "keeper" on every third line from the second page on.
QString WriteLongPdf() {
  const QString path = qtestsupport::TestRoot() + "/long-log.pdf";
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  QFont font("DejaVu Sans");
  font.setPixelSize(10);
  painter.setFont(font);
  for (int page = 0; page < 300; ++page) {
    if (page > 0) writer.newPage();
    for (int line = 0; line < 40; ++line) {
      const bool hit = page > 0 && line % 3 == 0;
      painter.drawText(QPointF(50, 60 + line * 18), QString("Page %1 line %2: the quiet harbour lies under the north wind%3")
                                                       .arg(page + 1).arg(line + 1).arg(hit ? ", the keeper rows out" : ""));
    }
  }
  painter.end();
  return path;
}

void BenchPdf(QApplication& app) {
  QElapsedTimer part;
  part.start();
  const QString path = WriteLongPdf();
  std::printf("\nPDF: 300 pages written in %.0f ms\n", part.nsecsElapsed() / 1e6);
  {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    for (int width : {1, 4, QThread::idealThreadCount()}) {
      part.restart();
      const PdfDocumentText text = PdfDocumentText::extract(bytes, width);
      std::printf("PDF: text of %d pages read, %d at a time: %.0f ms\n", text.pageCount(), width, part.nsecsElapsed() / 1e6);
    }
  }
  PreviewController preview(nullptr);
  preview.getContainerView()->resize(800, 600);
  preview.getContainerView()->show();
  preview.setSearchString("keeper", true);
  MorePDFView* view = preview.getContainerView()->pdfView();
  QElapsedTimer clock, gap;
  double hitsMs = -1, pageMs = -1, allMs = -1, longest = 0;
  QSet<int> shown;
  QMap<int, double> shownAt;
  auto firstPageWithHitsShown = [&] {
    if (hitsMs < 0 || pageMs >= 0 || preview.occurrences().isEmpty()) return;
    const int page = int(preview.occurrences().first().page);
    if (shownAt.contains(page)) pageMs = std::max(hitsMs, shownAt[page]);
  };
  QObject::connect(view, &MorePDFView::pageShown, [&](int page) {
    shownAt.insert(page, clock.nsecsElapsed() / 1e6);
    firstPageWithHitsShown();
  });
  QObject::connect(preview.pdfHighlighter(), &PdfHitHighlighter::firstOccurrencesReady, [&] {
    hitsMs = clock.nsecsElapsed() / 1e6;
    // The view went to the hit: its page is drawn with the hits in the next pass.
    QTimer::singleShot(0, [&] { firstPageWithHitsShown(); });
  });
  QObject::connect(preview.pdfHighlighter(), &PdfHitHighlighter::highlightingFinished, [&] {
    allMs = clock.nsecsElapsed() / 1e6;
  });
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest = std::max(longest, gap.nsecsElapsed() / 1e6);
    gap.restart();
    if (pageMs >= 0 && allMs >= 0) app.quit();
  });
  QTimer::singleShot(0, [&] {
    clock.start();
    gap.start();
    ticker.start();
    preview.updatePreviewWithPDFFile(path);
  });
  QTimer::singleShot(120000, &app, &QApplication::quit);
  app.exec();
  std::printf("PDF: hits found (text of 300 pages read and searched): %.1f ms\n", hitsMs);
  std::printf("PDF: first page with hits shown: %.1f ms (target <= 300)\n", pageMs);
  std::printf("PDF: all hits marked: %.1f ms; occurrences %lld, pages rendered and kept %d\n", allMs,
              static_cast<long long>(preview.occurrences().size()), view->cachedPageCount());
  std::printf("PDF: longest main-thread stretch: %.1f ms (target <= 100)\n", longest);
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool pdfOnly = argc > 1 && QByteArray(argv[1]) == "--pdf-only";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qtestsupport::PrepareEnvironment();
  {
    QApplication app(argc, argv);
    if (pdfOnly) {
      BenchPdf(app);
      qtestsupport::CleanEnvironment();
      return 0;
    }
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
    BenchPdf(app);
  }
  qtestsupport::CleanEnvironment();
  return 0;
}
