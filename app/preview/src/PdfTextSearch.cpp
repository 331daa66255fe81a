#include "preview/PdfTextSearch.h"

#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>

namespace {
void Run(QPromise<PdfSearchStep>& promise, const QByteArray& pdf, std::shared_ptr<const PdfDocumentText> known,
         const std::vector<QuorvalSearchWord>& words, int width) {
  if (known) {
    promise.addResult(PdfSearchStep{known, PdfTextSearch::search(*known, 0, 0, int(known->text().size()), words)});
    return;
  }
  const int pageCount = PdfDocumentText::pageCountOf(pdf);
  QList<QPair<int, int>> runs;
  for (int first = 0; first < pageCount;) {
    const int end =
        std::min(pageCount, first + (runs.isEmpty() ? PdfTextSearch::kFirstRunPages : PdfTextSearch::kRunPages));
    runs << qMakePair(first, end);
    first = end;
  }
  QThreadPool pool;
  pool.setMaxThreadCount(std::max(1, width));
  QFuture<QVector<PdfDocumentText::Page>> reading = QtConcurrent::mapped(
      &pool, runs,
      [pdf](const QPair<int, int>& run) { return PdfDocumentText::readPages(pdf, run.first, run.second); });
  PdfDocumentText text;
  auto pageStart = [&text](int page) { return page <= 0 ? 0 : text.pageStops()[page - 1]; };
  int reported = 0;  // the hits before this place are handed over
  for (qsizetype i = 0; i < runs.size(); ++i) {
    const QVector<PdfDocumentText::Page> pages = reading.resultAt(int(i));  // waits for this run only
    if (promise.isCanceled()) {
      reading.cancel();
      break;
    }
    // From the page before the last one held back: a phrase that began there is found whole.
    const int searchFrom = pageStart(text.pageCount() - 2);
    for (const PdfDocumentText::Page& page : pages) text.appendPage(page.text, page.boxes);
    const bool last = i == runs.size() - 1;
    const int until = last ? int(text.text().size()) : pageStart(text.pageCount() - 1);
    auto snapshot = std::make_shared<const PdfDocumentText>(text);
    promise.addResult(PdfSearchStep{snapshot, PdfTextSearch::search(*snapshot, searchFrom, reported, until, words)});
    reported = until;
  }
  reading.waitForFinished();
}
}  // namespace

QFuture<PdfSearchStep> PdfTextSearch::start(const QByteArray& pdf, std::shared_ptr<const PdfDocumentText> known,
                                            const std::vector<QuorvalSearchWord>& words, int width) {
  return QtConcurrent::run(Run, pdf, std::move(known), words, width);
}

std::vector<PdfHit> PdfTextSearch::search(const PdfDocumentText& text, int from, int emitFrom, int emitBefore,
                                          const std::vector<QuorvalSearchWord>& words) {
  std::vector<PdfHit> hits;
  const QString& joined = text.text();
  if (words.empty() || from >= joined.size()) return hits;
  std::vector<QuorvalFoundWord> found;
  QuorvalQueryText::SearchOneDoc(reinterpret_cast<const char16_t*>(joined.utf16()) + from,
                                 int32_t(joined.size() - from), words, found);
  for (QuorvalFoundWord f : found) {
    f.position += from;
    if (f.position < 0 || f.length <= 0 || f.position + f.length > joined.size()) continue;
    if (f.position < emitFrom || f.position >= emitBefore) continue;
    hits.push_back({f, text.partsOf(f.position, f.length)});
  }
  return hits;
}
