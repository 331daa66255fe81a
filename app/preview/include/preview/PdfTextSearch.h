// PdfTextSearch: the worker-thread side of a PDF's hit finding. It reads the pages' text in
// runs, several runs side by side, and searches each run as soon as it and all before it are
// read, so that the first hits come while the rest of a long document is still being read.
// Each step is handed to the main thread as a PdfSearchStep: the text read so far and the
// hits it added, in page order. Given a text already read, it only searches it. With a PDF
// text cache, a document whose text is cached is not read page by page: its cached text is
// searched at once and only the pages holding hits are read again for their glyph boxes, in
// page order; a document whose reading took long enough is cached once it is read whole. A
// cache entry whose page count is not the document's is dropped and the pages read.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <memory>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "preview/PdfDocumentText.h"

class PdfTextCache;

// One hit of a search word in a PDF: where the matcher found it in the joined text and the
// parts of it on each page.
struct PdfHit {
  QuorvalFoundWord found;
  QList<PdfHitPart> parts;
};

struct PdfSearchStep {
  std::shared_ptr<const PdfDocumentText> text;  // the pages read so far
  std::vector<PdfHit> hits;                     // the hits this step added
  bool fromCache = false;                       // the text came from the PDF text cache
};

namespace PdfTextSearch {
constexpr int kFirstRunPages = 3;  // the first run is short: its hits are shown first
constexpr int kRunPages = 12;

// Starts reading `pdf`, the file at `path` (unless `known` holds its whole text), and
// searching it for `words`, with `width` threads; cancelling the future stops it between
// runs. `cache` (may be null) is asked for the text first and given it after a long reading.
QFuture<PdfSearchStep> start(const QByteArray& pdf, const QString& path, std::shared_ptr<const PdfDocumentText> known,
                             std::shared_ptr<PdfTextCache> cache, const std::vector<QuorvalSearchWord>& words,
                             int width);

// The hits of `words` in the joined text searched from `from` on (up to `until`; -1: the
// end) whose position lies in [emitFrom, emitBefore): each step searches from a page before
// those it reports, and keeps its last page's hits for the next step, so that a phrase
// running over a page end is found whole and the hits come in ascending order.
std::vector<PdfHit> search(const PdfDocumentText& text, int from, int emitFrom, int emitBefore,
                           const std::vector<QuorvalSearchWord>& words, int until = -1);
}  // namespace PdfTextSearch
