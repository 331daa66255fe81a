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

// A cached text, whose first pages were read from the document meanwhile and their hits
// before `handed` handed over; the rest of the text is searched at once and its hits are
// handed over page run by page run as the glyph boxes of their pages are read again (pages
// without hits are not read).
void RunCached(QPromise<PdfSearchStep>& promise, const QByteArray& pdf, PdfDocumentText text,
               const QVector<PdfDocumentText::Page>& firstPages, int handed,
               const std::vector<QuorvalSearchWord>& words, int width, PdfTextCache& cache) {
  const int known = int(firstPages.size());
  for (int i = 0; i < known; ++i) text.setPageBoxes(i, firstPages[i]);
  if (promise.isCanceled() || handed == text.text().size()) return;

  auto shown = std::make_shared<const PdfDocumentText>(text);
  std::vector<PdfHit> hits =
      PdfTextSearch::search(text, known >= 2 ? text.pageStops()[known - 2] : 0, handed, int(text.text().size()), words);
  std::stable_sort(hits.begin(), hits.end(),
                   [](const PdfHit& a, const PdfHit& b) { return a.found.position < b.found.position; });
  QList<int> needed;
  for (const PdfHit& hit : hits)
    for (int page = PageOf(text, hit.found.position); page <= PageOf(text, hit.found.position + hit.found.length - 1);
         ++page)
      if (page >= known && (needed.isEmpty() || needed.last() < page)) needed << page;
  size_t next = 0;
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
  QList<QList<int>> runs;
  for (qsizetype i = 0; i < needed.size(); i += PdfTextSearch::kRunPages)
    runs << needed.mid(i, PdfTextSearch::kRunPages);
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

// The cached text of `path` when it fits the document: as many pages, and the same text on
// the pages read from the document.
std::optional<PdfDocumentText> CachedText(PdfTextCache& cache, const QString& path, int pageCount,
                                          const QVector<PdfDocumentText::Page>& firstPages,
                                          const std::optional<PdfTextCacheEntry>& entry) {
  if (!entry) return std::nullopt;
  std::optional<PdfDocumentText> text;
  if (entry->pageStops.size() == pageCount) text = PdfDocumentText::fromJoined(entry->text, entry->pageStops);
  for (int i = 0; text && i < firstPages.size(); ++i)
    if (text->pageText(i) != firstPages[i].text) text.reset();
  // Made for another document, or by a reader that cuts words otherwise: of no use.
  if (!text) cache.remove(path);
  return text;
}

void Run(QPromise<PdfSearchStep>& promise, const QByteArray& pdf, const QString& path,
         std::shared_ptr<const PdfDocumentText> known, std::shared_ptr<PdfTextCache> cache,
         const std::vector<QuorvalSearchWord>& words, int width) {
  if (known) {
    promise.addResult(PdfSearchStep{known, PdfTextSearch::search(*known, 0, 0, int(known->text().size()), words)});
    return;
  }
  const int pageCount = PdfDocumentText::pageCountOf(pdf);
  if (pageCount <= 0) return;
  QElapsedTimer reading;
  reading.start();
  // The cache file is read and inflated while the first pages are read from the document:
  // their hits are the first shown, whether the rest comes from the cache or not.
  const bool cached = cache && !path.isEmpty();
  QFuture<std::optional<PdfTextCacheEntry>> entry;
  if (cached) entry = QtConcurrent::run([cache, path] { return cache->read(path); });
  const int firstEnd = std::min(pageCount, PdfTextSearch::kFirstRunPages);
  const QVector<PdfDocumentText::Page> firstPages = PdfDocumentText::readPages(pdf, 0, firstEnd);
  if (firstPages.size() != firstEnd) return;  // the document cannot be read
  PdfDocumentText text;
  for (const PdfDocumentText::Page& page : firstPages) text.appendPage(page.text, page.boxes);
  auto pageStart = [&text](int page) { return page <= 0 ? 0 : text.pageStops()[page - 1]; };
  // The hits before this place are handed over; the last page read is held back for a phrase
  // that runs on into the next.
  int reported = firstEnd == pageCount ? int(text.text().size()) : pageStart(firstEnd - 1);
  auto firstShown = std::make_shared<const PdfDocumentText>(text);
  promise.addResult(PdfSearchStep{firstShown, PdfTextSearch::search(*firstShown, 0, 0, reported, words)});
  if (cached)
    if (std::optional<PdfDocumentText> whole = CachedText(*cache, path, pageCount, firstPages, entry.result()))
      return RunCached(promise, pdf, std::move(*whole), firstPages, reported, words, width, *cache);
  QList<QPair<int, int>> runs;
  for (int first = firstEnd; first < pageCount;) {
    const int end = std::min(pageCount, first + PdfTextSearch::kRunPages);
    runs << qMakePair(first, end);
    first = end;
  }
  QThreadPool pool;
  pool.setMaxThreadCount(std::max(1, width));
  QFuture<QVector<PdfDocumentText::Page>> pagesRead = QtConcurrent::mapped(
      &pool, runs,
      [pdf](const QPair<int, int>& run) { return PdfDocumentText::readPages(pdf, run.first, run.second); });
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
