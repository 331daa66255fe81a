/*
 * Reads the text of a PDF with a box for each UTF-16 unit, and turns a range of that text back
 * into places on the pages. extract reads runs of pages in parallel and joins them with appendPage
 * into one string. Text, boxes and page stops must stay in step: mBoxes is as long as mText, and a
 * stop is the offset where a page ends, its closing space included. Text restored by fromJoined
 * starts without boxes, which setPageBoxes fills in page by page.
 */
#include "preview/PdfDocumentText.h"

#include <poppler-qt6.h>

#include <QtConcurrent>
#include <algorithm>
#include <memory>

namespace {
using PageText = PdfDocumentText::Page;

// The words of one page in Poppler's reading order, each followed by a space unless the next
// box continues the same word.
PageText ReadPage(const Poppler::Page& page) {
  PageText out;
  const std::vector<std::unique_ptr<Poppler::TextBox>> words = page.textList();
  for (const auto& word : words) {
    const QString text = word->text();
    int glyph = 0;
    for (qsizetype i = 0; i < text.size(); ++glyph) {
      // A surrogate pair is one glyph but two units, so its box is stored twice; that keeps the
      // boxes as long as the text.
      const int units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      const QRectF box = word->charBoundingBox(glyph);
      for (int u = 0; u < units; ++u) {
        out.text += text[i + u];
        out.boxes << (box.isValid() ? box : word->boundingBox());
      }
      i += units;
    }
    if (word->hasSpaceAfter() || !word->nextWord()) {
      out.text += ' ';
      out.boxes << QRectF();
    }
  }
  // The page ends with exactly one space (added below).
  if (out.text.endsWith(' ')) {
    out.text.chop(1);
    out.boxes.removeLast();
  }
  return out;
}

// Tests b's middle against a's height, so small shifts do not break a line: with a from 100 to
// 112, a box centred at 106 is on it and one centred at 120 is not.
bool SameLine(const QRectF& a, const QRectF& b) {
  const double middle = b.center().y();
  return middle >= a.top() && middle <= a.bottom();
}
}  // namespace

QVector<PageText> PdfDocumentText::readPages(const QByteArray& pdf, int first, int end) {
  QVector<PageText> pages;
  std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
  if (!document || document->isLocked()) return pages;
  for (int i = first; i < end; ++i) {
    std::unique_ptr<Poppler::Page> page = document->page(i);
    pages << (page ? ReadPage(*page) : PageText());
  }
  return pages;
}

QVector<QPair<int, PageText>> PdfDocumentText::readListedPages(const QByteArray& pdf, const QList<int>& pages) {
  QVector<QPair<int, PageText>> read;
  std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
  if (!document || document->isLocked()) return read;
  for (int i : pages) {
    std::unique_ptr<Poppler::Page> page = document->page(i);
    read.append({i, page ? ReadPage(*page) : PageText()});
  }
  return read;
}

int PdfDocumentText::pageCountOf(const QByteArray& pdf) {
  std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
  return document && !document->isLocked() ? std::max(0, document->numPages()) : 0;
}

PdfDocumentText PdfDocumentText::extract(const QByteArray& pdf, int width) {
  PdfDocumentText result;
  const int pageCount = pageCountOf(pdf);
  if (pageCount <= 0) return result;
  width = std::clamp(width, 1, pageCount);
  // Contiguous runs of pages, one document per run: Poppler's objects are not shared between
  // threads.
  QList<QPair<int, int>> runs;
  // For 10 pages and a width of 3 the runs are 0 to 3, 3 to 6 and 6 to 10, ends excluded. As width
  // is at most pageCount, no run is empty.
  for (int i = 0; i < width; ++i) runs << qMakePair(pageCount * i / width, pageCount * (i + 1) / width);
  QThreadPool pool;
  pool.setMaxThreadCount(width);
  // Results come back in the order of the runs, whichever thread ends first, so appending them
  // keeps the page order.
  const QList<QVector<PageText>> read = QtConcurrent::blockingMapped<QList<QVector<PageText>>>(
      &pool, runs, [&pdf](const QPair<int, int>& run) { return readPages(pdf, run.first, run.second); });
  for (const QVector<PageText>& pages : read)
    for (const PageText& page : pages) result.appendPage(page.text, page.boxes);
  return result;
}

// Pages "ab", "" and "c" join to "ab c " with the stops 3, 3 and 5. An empty page adds no space
// and repeats the previous stop.
void PdfDocumentText::appendPage(const QString& text, const QVector<QRectF>& boxes) {
  if (!text.isEmpty()) {
    mText += text;
    mBoxes += boxes;
    mBoxes.resize(mText.size());
    mText += ' ';
    mBoxes << QRectF();
  }
  mPageStops << int(mText.size());
  // An empty mPageHasBoxes means that all pages have boxes, so it is extended only once it is in
  // use.
  if (!mPageHasBoxes.isEmpty()) mPageHasBoxes << true;
}

QString PdfDocumentText::pageText(int page) const {
  if (page < 0 || page >= pageCount()) return {};
  const int start = page == 0 ? 0 : mPageStops[page - 1];
  return mText.mid(start, std::max(0, mPageStops[page] - start - 1));
}

// With the pages "ab", "" and "c", position 1 and length 3 give one part for "b" and one for "c";
// the empty page between them yields none. A range outside the text gives no parts.
QList<PdfHitPart> PdfDocumentText::partsOf(int position, int length) const {
  QList<PdfHitPart> parts;
  const int end = position + length;
  if (position < 0 || length <= 0 || end > mText.size()) return parts;
  // The first page whose stop lies beyond the position.
  int page = int(std::upper_bound(mPageStops.begin(), mPageStops.end(), position) - mPageStops.begin());
  for (; page < pageCount() && (page == 0 ? 0 : mPageStops[page - 1]) < end; ++page) {
    const int start = std::max(position, page == 0 ? 0 : mPageStops[page - 1]);
    const int stop = std::min(end, mPageStops[page] - 1);  // the page's closing space is left out
    if (stop <= start) continue;
    PdfHitPart part;
    part.page = page;
    for (int i = start; i < stop; ++i) {
      const QRectF& box = mBoxes[i];
      // Spaces and pages without boxes have empty boxes. The part is still reported, if need be
      // without lines, so its page is known.
      if (box.isEmpty()) continue;
      if (part.lines.isEmpty() || !SameLine(part.lines.last(), box)) part.lines << box;
      else part.lines.last() = part.lines.last().united(box);
      part.bounds = part.bounds.isNull() ? box : part.bounds.united(box);
    }
    parts << part;
  }
  return parts;
}

// Accepts the stops only if they never fall and the last one equals the text's length; without
// stops the text must be empty.
std::optional<PdfDocumentText> PdfDocumentText::fromJoined(const QString& text, const QVector<int>& stops) {
  int previous = 0;
  for (int stop : stops) {
    if (stop < previous || stop > text.size()) return std::nullopt;
    previous = stop;
  }
  if (previous != text.size()) return std::nullopt;
  PdfDocumentText joined;
  joined.mText = text;
  joined.mPageStops = stops;
  joined.mBoxes.resize(text.size());
  joined.mPageHasBoxes.fill(false, stops.size());
  return joined;
}

bool PdfDocumentText::hasBoxes(int page) const {
  return page >= 0 && page < pageCount() && (mPageHasBoxes.isEmpty() || mPageHasBoxes[page]);
}

bool PdfDocumentText::setPageBoxes(int page, const Page& read) {
  // The text must match exactly, since the boxes are assigned by offset; otherwise nothing is
  // changed.
  if (page < 0 || page >= pageCount() || read.text != pageText(page)) return false;
  const int start = page == 0 ? 0 : mPageStops[page - 1];
  std::copy(read.boxes.begin(), read.boxes.begin() + std::min<qsizetype>(read.boxes.size(), read.text.size()),
            mBoxes.begin() + start);
  if (!mPageHasBoxes.isEmpty()) mPageHasBoxes[page] = true;
  return true;
}
