// The preview of a long plain text, offscreen with real widgets: a 5 MB text with 10,000 hits
// of the search word. Prints the time from handing the content over to the first hit shown,
// to all hits coloured and marked, to the whole text laid out and to the last hit shown after
// going there, and the longest stretch the main thread was busy (a zero-delay timer measures
// the gaps between passes of the event loop), and the peak memory. Then a 300-page PDF
// written by the bench: the time from asking for the file to the first page with hits shown
// (rendered, its hits drawn), to all hits marked, and the longest main-thread stretch; then
// the same PDF looked at again, its text from the PDF text cache.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QThread>

#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfPageImages.h"
#include "preview/PdfTextCache.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "preview/JVMarkedScroller.h"
#include "preview/TextHitHighlighter.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace {
// 300 A4 pages of 40 lines; "keeper" on every sixth line: 2,000 hits.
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
      const bool hit = (page * 40 + line) % 6 == 0;
      painter.drawText(QPointF(50, 60 + line * 18), QString("Page %1 line %2: the quiet harbour lies under the north wind%3")
                                                       .arg(page + 1).arg(line + 1).arg(hit ? ", the keeper rows out" : ""));
    }
  }
  painter.end();
  return path;
}

void LookAt(QApplication& app, const QString& path, std::shared_ptr<PdfTextCache> cache, const char* look);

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
  // The first look writes the text to the cache whatever its reading took, so that the
  // second look comes from it.
  auto cache = std::make_shared<PdfTextCache>(qtestsupport::TestRoot() + "/cache/" + PdfTextCache::kName, 0);
  LookAt(app, path, cache, "first look");
  LookAt(app, path, cache, "second look, text from the cache");
}

void LookAt(QApplication& app, const QString& path, std::shared_ptr<PdfTextCache> cache, const char* look) {
  std::printf("PDF, %s (%d page readers):\n", look, PdfHitHighlighter::extractionWidth());
  PreviewController preview(nullptr);
  preview.hits()->pdfHighlighter()->setTextCache(cache);
  preview.getContainerView()->resize(800, 600);
  preview.getContainerView()->show();
  preview.setSearchString("keeper", true);
  MorePDFView* view = preview.getContainerView()->pdfView();
  QElapsedTimer clock, gap;
  double hitsMs = -1, pageMs = -1, allMs = -1, longest = 0;
  QSet<int> shown;
  QMap<int, double> shownAt;
  auto firstPageWithHitsShown = [&] {
    if (hitsMs < 0 || pageMs >= 0 || preview.hits()->occurrences().isEmpty()) return;
    const int page = int(preview.hits()->occurrences().first().page);
    if (shownAt.contains(page)) pageMs = std::max(hitsMs, shownAt[page]);
  };
  QObject::connect(view, &MorePDFView::pageShown, [&](int page) {
    shownAt.insert(page, clock.nsecsElapsed() / 1e6);
    firstPageWithHitsShown();
  });
  QObject::connect(preview.hits()->pdfHighlighter(), &PdfHitHighlighter::firstOccurrencesReady, [&] {
    hitsMs = clock.nsecsElapsed() / 1e6;
    // The view went to the hit: its page is drawn with the hits in the next pass.
    QTimer::singleShot(0, [&] { firstPageWithHitsShown(); });
  });
  QObject::connect(preview.hits()->pdfHighlighter(), &PdfHitHighlighter::highlightingFinished,
                   [&] { allMs = clock.nsecsElapsed() / 1e6; });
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
  const bool cached = preview.hits()->pdfHighlighter()->textFromCache();
  std::printf("PDF:   first hits found (text %s): %.1f ms\n", cached ? "from the cache" : "read from the pages",
              hitsMs);
  std::printf("PDF:   first page with hits shown: %.1f ms (target <= %d)\n", pageMs, cached ? 50 : 300);
  std::printf("PDF:   all hits marked: %.1f ms (target <= 3000); occurrences %lld, pages rendered and kept %d\n", allMs,
              static_cast<long long>(preview.hits()->occurrences().size()), view->pageImages()->cachedPageCount());
  std::printf("PDF:   longest main-thread stretch: %.1f ms (target <= 100)\n", longest);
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
      // The parts alone: laying the text out, colouring 50 hits far down, placing 10,000
      // marks from the laid-out blocks.
      MoreTextView view;
      view.resize(800, 600);
      view.show();
      QElapsedTimer part;
      part.start();
      view.setPlainText(text, MoreTextView::WidthFont::PlainText);
      std::printf("text set (setPlainText, the first step of its layout): %.1f ms\n", part.nsecsElapsed() / 1e6);
      part.restart();
      const double y = view.pointForCharacterAtIndex(int(text.size()) - 10).y();
      std::printf("the whole text laid out at once (point of the last character, %.0f): %.1f ms\n", y,
                  part.nsecsElapsed() / 1e6);
      QTextCharFormat bold;
      bold.setFontWeight(QFont::Bold);
      QList<TextHighlights::Range> ranges;
      for (int i = 0; i < 50; ++i) ranges.append({int(text.size()) / 2 + i * 500, 6, bold});
      part.restart();
      view.addHighlights(ranges);
      std::printf("50 hits coloured in laid-out blocks (block layout formats): %.1f ms\n", part.nsecsElapsed() / 1e6);
      part.restart();
      double sum = 0;
      for (int i = 0; i < 10000; ++i) sum += view.documentYForCharacterAtIndex(int(qsizetype(i) * text.size() / 10000));
      std::printf("10,000 mark places from the blocks' geometry: %.1f ms\n", part.nsecsElapsed() / 1e6);
      std::vector<QuorvalSearchWord> words;
      QuorvalQueryText::ParseSearchString(u"keeper", words);
      std::vector<QuorvalFoundWord> found;
      part.restart();
      QuorvalQueryText::SearchOneDoc(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()), words, found);
      std::printf("the words matched (off the main thread): %.1f ms, %zu hits\n", part.nsecsElapsed() / 1e6, found.size());
    }
    PreviewController preview(nullptr);
    preview.getContainerView()->resize(800, 600);
    preview.getContainerView()->show();
    preview.setSearchString("keeper", true);

    QElapsedTimer clock, gap;
    double firstHitMs = -1, allMs = -1, laidOutMs = -1, lastShownMs = -1, marksRightMs = 0, longest = 0;
    MoreTextView* view = preview.getContainerView()->textView();
    QObject::connect(preview.hits()->textHighlighter(), &TextHitHighlighter::firstOccurrencesReady,
                     [&] { firstHitMs = clock.nsecsElapsed() / 1e6; });
    QObject::connect(preview.hits()->textHighlighter(), &TextHitHighlighter::highlightingFinished, [&] {
      allMs = clock.nsecsElapsed() / 1e6;
      // Then straight to the last hit, far below what the view has laid out so far.
      preview.goToOccurrence(int(preview.hits()->textHighlighter()->occurrences().size()) - 1);
    });
    QObject::connect(view, &MoreTextView::characterRangeShown, [&] {
      if (allMs >= 0 && lastShownMs < 0) lastShownMs = clock.nsecsElapsed() / 1e6;
    });
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longest = std::max(longest, gap.nsecsElapsed() / 1e6);
      gap.restart();
      if (laidOutMs < 0 && view->layoutComplete()) laidOutMs = clock.nsecsElapsed() / 1e6;
      if (laidOutMs >= 0 && lastShownMs >= 0 && !marksRightMs) {
        // The marks follow the layout's size reports, which come after its last step.
        const auto& occurrences = preview.hits()->textHighlighter()->occurrences();
        bool exact = false;
        const auto y = int64_t(view->documentYForCharacterAtIndex(int(occurrences.last().location), &exact));
        if (exact && preview.getContainerView()->scroller()->marks().last().location == y) {
          marksRightMs = clock.nsecsElapsed() / 1e6;
          app.quit();
        }
      }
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
                static_cast<long long>(preview.hits()->textHighlighter()->occurrences().size()));
    std::printf("last hit shown after going there: %.1f ms; whole text laid out: %.1f ms\n", lastShownMs, laidOutMs);
    std::printf("every mark where its hit is laid out: %.1f ms\n", marksRightMs);
    bool exact = false;
    const Occurrence& last = preview.hits()->textHighlighter()->occurrences().last();
    const int64_t mark = preview.getContainerView()->scroller()->marks().last().location;
    view->documentYForCharacterAtIndex(int(last.location), &exact);
    std::printf("last mark at %lld, its hit at %.0f (laid out: %s)\n", static_cast<long long>(mark),
                view->pointForCharacterAtIndex(int(last.location)).y(), exact ? "yes" : "no");
    int empty = 0;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) empty += b.layout()->lineCount() == 0;
    std::printf("blocks without lines at the end: %d\n", empty);
    std::printf("longest main-thread stretch: %.1f ms (target <= 100)\n", longest);
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly))
      for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM")) std::printf("peak memory: %s\n", line.simplified().constData());
    ticker.stop();  // the text's own measuring ends here
    BenchPdf(app);
  }
  qtestsupport::CleanEnvironment();
  return 0;
}
