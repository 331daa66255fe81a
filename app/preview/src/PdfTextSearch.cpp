#include "preview/PdfTextSearch.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>

#include "preview/PdfTextCache.h"

namespace {
int PageOf(const PdfDocumentText& text, int position) {
  const QVector<int>& stops = text.pageStops();
  return int(std::upper_bound(stops.begin(), stops.end(), position) - stops.begin());
}

// Reads the listed pages of `pdf` with a document of the caller's own.
QVector<QPair<int, PdfDocumentText::Page>> ReadListedPages(const QByteArray& pdf, const QList<int>& pages) {
  QVector<QPair<int, PdfDocumentText::Page>> read;
  for (int page : pages) read.append({page, PdfDocumentText::readPages(pdf, page, page + 1).value(0)});
  return read;
}

// A cached text: searched whole at once; its hits are handed over page run by page run as the
// glyph boxes of their pages are read again (pages without hits are not read).
void RunCached(QPromise<PdfSearchStep>& promise, const QByteArray& pdf, PdfDocumentText text,
               const std::vector<QuorvalSearchWord>& words, int width) {
  auto shown = std::make_shared<const PdfDocumentText>(text);
  std::vector<PdfHit> hits = PdfTextSearch::search(text, 0, 0, int(text.text().size()), words);
  promise.addResult(PdfSearchStep{shown, {}, true});
  QList<int> needed;
  for (const PdfHit& hit : hits)
    for (int page = PageOf(text, hit.found.position); page <= PageOf(text, hit.found.position + hit.found.length - 1);
         ++page)
      if (needed.isEmpty() || needed.last() < page) needed << page;
  QList<QList<int>> runs;
  for (qsizetype i = 0; i < needed.size();) {
    const qsizetype size = runs.isEmpty() ? PdfTextSearch::kFirstRunPages : PdfTextSearch::kRunPages;
    runs << needed.mid(i, size);
    i += size;
  }
  QThreadPool pool;
  pool.setMaxThreadCount(std::max(1, width));
  QFuture<QVector<QPair<int, PdfDocumentText::Page>>> reading = QtConcurrent::mapped(
      &pool, runs, [pdf](const QList<int>& pages) { return ReadListedPages(pdf, pages); });
  size_t next = 0;
  for (qsizetype i = 0; i < runs.size(); ++i) {
    const QVector<QPair<int, PdfDocumentText::Page>> pages = reading.resultAt(int(i));
    if (promise.isCanceled()) {
      reading.cancel();
      break;
    }
    // A page read differently now keeps no boxes: its hits are listed without rectangles.
    for (const auto& [page, read] : pages) text.setPageBoxes(page, read);
    const int lastRead = runs[i].last();
    PdfSearchStep step{shown, {}, true};
    for (; next < hits.size(); ++next) {
      const QuorvalFoundWord& found = hits[next].found;
      if (PageOf(text, found.position + found.length - 1) > lastRead) break;
      step.hits.push_back({found, text.partsOf(found.position, found.length)});
    }
    promise.addResult(step);
  }
  reading.waitForFinished();
}

void Run(QPromise<PdfSearchStep>& promise, const QByteArray& pdf, const QString& path,
         std::shared_ptr<const PdfDocumentText> known, std::shared_ptr<PdfTextCache> cache,
         const std::vector<QuorvalSearchWord>& words, int width) {
  if (known) {
    promise.addResult(PdfSearchStep{known, PdfTextSearch::search(*known, 0, 0, int(known->text().size()), words)});
    return;
  }
  const int pageCount = PdfDocumentText::pageCountOf(pdf);
  if (cache && !path.isEmpty() && pageCount > 0) {
    if (std::optional<PdfTextCacheEntry> entry = cache->read(path)) {
      std::optional<PdfDocumentText> text;
      if (entry->pageStops.size() == pageCount) text = PdfDocumentText::fromJoined(entry->text, entry->pageStops);
      if (text) return RunCached(promise, pdf, std::move(*text), words, width);
      cache->remove(path);  // made for another document: its pages would not line up
    }
  }
  QElapsedTimer reading;
  reading.start();
  QList<QPair<int, int>> runs;
  for (int first = 0; first < pageCount;) {
    const int end =
        std::min(pageCount, first + (runs.isEmpty() ? PdfTextSearch::kFirstRunPages : PdfTextSearch::kRunPages));
    runs << qMakePair(first, end);
    first = end;
  }
  QThreadPool pool;
  pool.setMaxThreadCount(std::max(1, width));
  QFuture<QVector<PdfDocumentText::Page>> pagesRead = QtConcurrent::mapped(
      &pool, runs,
      [pdf](const QPair<int, int>& run) { return PdfDocumentText::readPages(pdf, run.first, run.second); });
  PdfDocumentText text;
  auto pageStart = [&text](int page) { return page <= 0 ? 0 : text.pageStops()[page - 1]; };
  int reported = 0;  // the hits before this place are handed over
  for (qsizetype i = 0; i < runs.size(); ++i) {
    const QVector<PdfDocumentText::Page> pages = pagesRead.resultAt(int(i));  // waits for this run only
    if (promise.isCanceled()) {
      pagesRead.cancel();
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
  pagesRead.waitForFinished();
  if (promise.isCanceled() || !cache || path.isEmpty() || text.pageCount() != pageCount) return;
  if (reading.elapsed() >= cache->minimumExtractionMs()) cache->write(path, {text.text(), text.pageStops()});
}
}  // namespace

QFuture<PdfSearchStep> PdfTextSearch::start(const QByteArray& pdf, const QString& path,
                                            std::shared_ptr<const PdfDocumentText> known,
                                            std::shared_ptr<PdfTextCache> cache,
                                            const std::vector<QuorvalSearchWord>& words, int width) {
  return QtConcurrent::run(Run, pdf, path, std::move(known), std::move(cache), words, width);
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
