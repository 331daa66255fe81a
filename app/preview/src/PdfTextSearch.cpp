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

// A cached text: searched whole at once; its hits are handed over page run by page run as the
// glyph boxes of their pages are read again (pages without hits are not read).
void RunCached(QPromise<PdfSearchStep>& promise, const QByteArray& pdf, PdfDocumentText text,
               const std::vector<QuorvalSearchWord>& words, int width, PdfTextCache& cache) {
  auto shown = std::make_shared<const PdfDocumentText>(text);
  size_t next = 0;
  std::vector<PdfHit> hits;
  // Hands over the hits whose pages all have their boxes now, up to page `lastRead`.
  auto handOver = [&](const QVector<QPair<int, PdfDocumentText::Page>>& pages, int lastRead) {
    // A page read differently now keeps no boxes: its hits are listed without rectangles.
    for (const auto& [page, read] : pages) text.setPageBoxes(page, read);
    PdfSearchStep step{shown, {}, true};
    for (; next < hits.size(); ++next) {
      const QuorvalFoundWord& found = hits[next].found;
      if (PageOf(text, found.position + found.length - 1) > lastRead) break;
      step.hits.push_back({found, text.partsOf(found.position, found.length)});
    }
    promise.addResult(step);
  };
  auto pagesOf = [&](size_t from) {
    QList<int> pages;
    for (size_t i = from; i < hits.size(); ++i)
      for (int page = PageOf(text, hits[i].found.position);
           page <= PageOf(text, hits[i].found.position + hits[i].found.length - 1); ++page)
        if (pages.isEmpty() || pages.last() < page) pages << page;
    return pages;
  };
  // The first pages first, searched and given their boxes alone, so that their hits show
  // before the whole text is searched; the page after them is searched too, for a phrase
  // that runs over their end.
  const int firstEnd = std::min(text.pageCount(), PdfTextSearch::kFirstRunPages);
  const int firstStop = text.pageStops()[firstEnd - 1];
  const int searchEnd = text.pageStops()[std::min(text.pageCount(), firstEnd + 1) - 1];
  hits = PdfTextSearch::search(text, 0, 0, firstStop, words, searchEnd);
  std::stable_sort(hits.begin(), hits.end(),
                   [](const PdfHit& a, const PdfHit& b) { return a.found.position < b.found.position; });
  const QList<int> firstPages = pagesOf(0);
  handOver(PdfDocumentText::readListedPages(pdf, firstPages), firstEnd - 1);
  cache.flush();  // the entry's date of use, once the first hits are out
  if (promise.isCanceled()) return;
  // Then the rest: from the last page of the first run on, so that a phrase beginning there
  // is found whole; its hits come after those handed over.
  const size_t handed = hits.size();
  std::vector<PdfHit> rest =
      PdfTextSearch::search(text, firstEnd >= 2 ? text.pageStops()[firstEnd - 2] : 0, firstStop,
                            int(text.text().size()), words);
  std::stable_sort(rest.begin(), rest.end(),
                   [](const PdfHit& a, const PdfHit& b) { return a.found.position < b.found.position; });
  hits.insert(hits.end(), rest.begin(), rest.end());
  QList<int> needed = pagesOf(handed);
  needed.removeIf([&firstPages](int page) { return firstPages.contains(page); });
  QList<QList<int>> runs;
  for (qsizetype i = 0; i < needed.size(); i += PdfTextSearch::kRunPages) runs << needed.mid(i, PdfTextSearch::kRunPages);
  QThreadPool pool;
  pool.setMaxThreadCount(std::max(1, width));
  QFuture<QVector<QPair<int, PdfDocumentText::Page>>> reading = QtConcurrent::mapped(
      &pool, runs, [pdf](const QList<int>& pages) { return PdfDocumentText::readListedPages(pdf, pages); });
  for (qsizetype i = 0; i < runs.size(); ++i) {
    const QVector<QPair<int, PdfDocumentText::Page>> pages = reading.resultAt(int(i));
    if (promise.isCanceled()) {
      reading.cancel();
      break;
    }
    handOver(pages, runs[i].last());
  }
  reading.waitForFinished();
  if (!promise.isCanceled()) handOver({}, text.pageCount());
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
      if (text) return RunCached(promise, pdf, std::move(*text), words, width, *cache);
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
                                          const std::vector<QuorvalSearchWord>& words, int until) {
  std::vector<PdfHit> hits;
  const QString& joined = text.text();
  const int end = until < 0 ? int(joined.size()) : std::min(until, int(joined.size()));
  if (words.empty() || from >= end) return hits;
  std::vector<QuorvalFoundWord> found;
  QuorvalQueryText::SearchOneDoc(reinterpret_cast<const char16_t*>(joined.utf16()) + from, int32_t(end - from), words,
                                 found);
  for (QuorvalFoundWord f : found) {
    f.position += from;
    if (f.position < 0 || f.length <= 0 || f.position + f.length > end) continue;
    if (f.position < emitFrom || f.position >= emitBefore) continue;
    hits.push_back({f, text.partsOf(f.position, f.length)});
  }
  return hits;
}
