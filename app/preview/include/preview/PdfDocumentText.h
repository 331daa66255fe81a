// PdfDocumentText: the text of a PDF document as one string, the way the preview searches it:
// each page's words in reading order (Poppler's text boxes), a space after each word and after
// each page, with the place where every page ends (the page stops) and, for every UTF-16 code
// unit, the box of its glyph on its page. A hit found in the joined text is turned back into
// one part per page it lies on, with the rectangles of its lines. Rectangles are in page
// points, origin at the page's top left, before any rotation of the view. Immutable once made;
// safe for concurrent reads.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVector>
#include <optional>

// One page's share of a hit: the bounds of the part and one rectangle per line it covers.
struct PdfHitPart {
  int page = 0;
  QRectF bounds;
  QList<QRectF> lines;
};

class PdfDocumentText {
public:
  // One page's text (its words, each followed by a space unless the next box continues it)
  // and the box of each code unit's glyph.
  struct Page {
    QString text;
    QVector<QRectF> boxes;
  };
  // The pages [first, end) of `pdf` read with a document of the caller's own (empty pages
  // for a document that cannot be read). Slow: never on the main thread.
  static QVector<Page> readPages(const QByteArray& pdf, int first, int end);
  // The listed pages of `pdf` (page index and its text), read with one document of the
  // caller's own. Slow: never on the main thread.
  static QVector<QPair<int, Page>> readListedPages(const QByteArray& pdf, const QList<int>& pages);
  // The number of pages of `pdf`; 0 when it cannot be read.
  static int pageCountOf(const QByteArray& pdf);

  // Reads the text of every page of `pdf` (the file's bytes), `width` pages at a time on
  // threads of their own (each with its own copy of the document). Slow: never on the main
  // thread. A document that cannot be read gives an empty text with no page.
  static PdfDocumentText extract(const QByteArray& pdf, int width);

  const QString& text() const { return mText; }
  int pageCount() const { return int(mPageStops.size()); }
  // The length of the joined text up to and including page `page`'s text and its space.
  const QVector<int>& pageStops() const { return mPageStops; }
  QString pageText(int page) const;
  // The parts of the range [position, position + length): one per page, the space after a
  // page's text left out; a part whose glyphs have no box has an empty rectangle.
  QList<PdfHitPart> partsOf(int position, int length) const;

  // Appends one page's text and glyph boxes (the page's own order); used by extract().
  void appendPage(const QString& text, const QVector<QRectF>& boxes);

  // A text kept from an earlier reading (the PDF text cache): the joined text and its stops,
  // no glyph boxes yet. Null when the stops do not fit the text.
  static std::optional<PdfDocumentText> fromJoined(const QString& text, const QVector<int>& stops);
  // Whether page `page`'s glyph boxes are known (always for a text read from the pages).
  bool hasBoxes(int page) const;
  // Gives page `page` the boxes of `read`, that page read again; false (boxes left unknown)
  // when its text is not the one kept, as after a change of the PDF library.
  bool setPageBoxes(int page, const Page& read);

private:
  QString mText;
  QVector<int> mPageStops;
  QVector<QRectF> mBoxes;  // one per code unit of mText; empty for the spaces added
  QVector<bool> mPageHasBoxes;  // empty: every page's boxes are known
};
