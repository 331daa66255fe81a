/*
 * Searches a PDF in the background and shows the hits in its view, its scroller and its list of
 * occurrences. start begins a search; stepDone adds the hits of a finished step to mHits, and
 * nextSlice works through them in short slices on the event loop, so the window stays responsive.
 * mRun changes with each search and each clear, so results of an abandoned search are ignored.
 * mOccurrences and mParts grow together and share their indexes, which the scroller marks and the
 * export rely on.
 */
#include "preview/PdfHitHighlighter.h"

#include <poppler-qt6.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtConcurrent>

#include "preview/HighlightPalette.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MorePDFView.h"
#include "preview/PdfTextCache.h"
#include "toolkit/UserDefaults.h"

PdfHitHighlighter::PdfHitHighlighter(MorePDFView* view, JVMarkedScroller* scroller, QObject* parent)
    : QObject(parent), mView(view), mScroller(scroller) {
  mSliceTimer.setSingleShot(true);
  mSliceTimer.setInterval(0);
  connect(&mSliceTimer, &QTimer::timeout, this, &PdfHitHighlighter::nextSlice);
  connect(&mSearch, &QFutureWatcherBase::resultReadyAt, this, &PdfHitHighlighter::stepDone);
  connect(&mSearch, &QFutureWatcherBase::finished, this, &PdfHitHighlighter::searchDone);
  connect(mView, &MorePDFView::layoutChanged, this, &PdfHitHighlighter::remakeMarks);
  connect(mView, &QObject::destroyed, this, [this] {
    // The view is going, so the run is made stale as well as cancelled: a result already on its
    // way then fails the check in stepDone.
    ++mRun;
    mSearch.cancel();
    mSliceTimer.stop();
  });
}

void PdfHitHighlighter::clear() {
  ++mRun;
  mSearch.cancel();
  mSliceTimer.stop();
  mSearching = mFinished = mTextComplete = mTextFromCache = false;
  mText.reset();
  mFile = PdfFile();
  mHits.clear();
  mProcessed = 0;
  mOccurrences.clear();
  mParts.clear();
  emit occurrencesCleared();
  if (!mView || !mScroller) return;
  mScroller->removeAllMarks();
  mView->hits()->clearHighlights();
}

void PdfHitHighlighter::setDocument(const PdfFile& file) {
  clear();
  mFile = file;
}

// Starts again on the same document. mText is kept, so a search for other words need not read a
// complete text again; clear is what drops it.
void PdfHitHighlighter::start(const std::vector<QuorvalSearchWord>& words, const QList<bool>& flags,
                              qsizetype excerptExtension) {
  mSliceTimer.stop();
  mWords = words;
  mFlags = flags;
  mExtension = excerptExtension;
  mFinished = false;
  mHits.clear();
  mProcessed = 0;
  mOccurrences.clear();
  mParts.clear();
  emit occurrencesCleared();
  if (!mView || !mScroller) return;
  mScroller->removeAllMarks();
  mView->hits()->clearHighlights();
  if (mFile.status != PdfFile::kReadable) return;
  search();
}

void PdfHitHighlighter::search() {
  ++mRun;
  mSearch.cancel();
  mSearching = true;
  const int width = extractionWidth();
  // A text read before is searched again as it is; a text read in part is read again.
  if (!mTextComplete) mText.reset();
  // Tags the watcher with its run before the future is set. clear raises mRun without touching
  // this tag, and the mismatch makes stepDone and searchDone return.
  mSearch.setProperty("run", QVariant::fromValue(mRun));
  mSearch.setFuture(PdfTextSearch::start(mFile.bytes, mFile.path, mTextComplete ? mText : nullptr,
                                         mCache ? mCache : PdfTextCache::shared(), mWords, width));
}

// A stored integer is the width itself, held to 1 to 256, and a boolean picks all processors or
// one. Without a setting half the processors are used: 4 of 8, and still 1 of 1.
int PdfHitHighlighter::extractionWidth() {
  const int processors = std::max(1, QThread::idealThreadCount());
  const std::optional<CPropertyList> stored = UserDefaults::standardUserDefaults().objectForKey("MulticorePDFPreview");
  if (stored && stored->GetKind() == CPropertyList::Kind::kInteger)
    return int(std::clamp<int64_t>(*stored->AsInteger(), 1, 256));
  if (stored && stored->GetKind() == CPropertyList::Kind::kBool) return *stored->AsBool() ? processors : 1;
  return std::max(1, processors / 2);
}

void PdfHitHighlighter::stepDone(int index) {
  if (mSearch.property("run").toULongLong() != mRun || !mView) return;
  const PdfSearchStep step = mSearch.resultAt(index);
  const bool grew = !mText || step.text->pageCount() != mText->pageCount();
  mText = step.text;
  if (step.fromCache) mTextFromCache = true;
  if (grew) {
    QStringList pages;
    for (int i = 0; i < mText->pageCount(); ++i) pages << mText->pageText(i);
    mView->setPageTexts(pages);
  }
  mHits.insert(mHits.end(), step.hits.begin(), step.hits.end());
  if (!mSliceTimer.isActive()) nextSlice();
}

void PdfHitHighlighter::searchDone() {
  if (mSearch.property("run").toULongLong() != mRun || mSearch.isCanceled() || !mView) return;
  mSearching = false;
  const bool wasComplete = mTextComplete;
  // Complete only if the text has as many pages as the view; a partial text is dropped by the next
  // search().
  mTextComplete = mText && mText->pageCount() == mView->pageCount();
  if (mTextComplete && !wasComplete) emit textRead();
  // Called even with no hits left, since nextSlice is where highlightingFinished is emitted.
  if (!mSliceTimer.isActive()) nextSlice();
}

void PdfHitHighlighter::nextSlice() {
  if (!mView || !mScroller) return;
  const bool noneListedBefore = mOccurrences.isEmpty();
  QElapsedTimer slice;
  slice.start();
  QList<QPair<int, QRectF>> rects;
  QList<QColor> colors;
  const qsizetype first = mOccurrences.size();
  while (mProcessed < mHits.size()) {
    const PdfHit& hit = mHits[mProcessed++];
    const int word = hit.found.searchWordIndex;
    // A word without a flag counts as switched on. Hits of a word switched off are passed over for
    // good, so changing the flags takes a new start().
    const bool on = word >= mFlags.size() || mFlags[word];
    if (on && !hit.parts.isEmpty()) {
      Occurrence occurrence;
      occurrence.excerpt = HitExtractor::getExcerptFrom(mText->text(), {hit.found.position, hit.found.length},
                                                        mExtension, &occurrence.excerptHit);
      occurrence.searchItemIdx = word;
      occurrence.location = hit.found.position;
      occurrence.length = hit.found.length;
      // Listed where its last part lies, as a hit running over a page end ends there.
      occurrence.page = hit.parts.last().page;
      occurrence.rect = hit.parts.last().bounds;
      const QColor light = HighlightPalette::lightHighlightColor(word);
      for (const PdfHitPart& part : hit.parts)
        for (const QRectF& line : part.lines) {
          rects.append({part.page, line});
          colors << light;
        }
      // The mark goes to the hit's first part, though the occurrence is listed under its last; a
      // negative location gets no mark.
      const int64_t location = mView->documentLocation(hit.parts.first().page, hit.parts.first().bounds);
      if (location >= 0)
        mScroller->addMarkAt(location, mOccurrences.size(), HighlightPalette::mediumHighlightColor(word));
      mOccurrences << occurrence;
      mParts << hit.parts;
    }
    // Checked after a hit is done, so a slice gets at least one hit further however slow it is.
    if (slice.elapsed() >= kSliceMs) break;
  }
  mView->hits()->addHighlights(rects, colors);
  emit sliceDone(int(mOccurrences.size() - first));
  if (noneListedBefore && !mOccurrences.isEmpty()) emit firstOccurrencesReady();
  if (mProcessed < mHits.size()) {
    mSliceTimer.start();
    return;
  }
  if (mSearching || mFinished) return;  // more hits come with the next pages read
  // Keeps highlightingFinished from being sent twice for one search.
  mFinished = true;
  emit highlightingFinished();
}

// Mark locations come from the view's layout, so they are set anew when it changes, with the same
// occurrence indexes as before. The highlights in the view are left alone.
void PdfHitHighlighter::remakeMarks() {
  if (mOccurrences.isEmpty() || !mView || !mScroller) return;
  mScroller->removeAllMarks();
  for (qsizetype n = 0; n < mOccurrences.size(); ++n) {
    const PdfHitPart& part = mParts[n].first();
    const int64_t location = mView->documentLocation(part.page, part.bounds);
    if (location >= 0)
      mScroller->addMarkAt(location, n, HighlightPalette::mediumHighlightColor(mOccurrences[n].searchItemIdx));
  }
}

QFuture<bool> PdfHitHighlighter::exportWithHighlights(const QString& path) const {
  struct Mark {
    int page;
    QRectF line;
    QColor color;
  };
  QList<Mark> marks;
  for (qsizetype n = 0; n < mOccurrences.size(); ++n)
    for (const PdfHitPart& part : mParts[n])
      for (const QRectF& line : part.lines)
        marks.append({part.page, line, HighlightPalette::lightHighlightColor(mOccurrences[n].searchItemIdx)});
  // The job works on its own copies of the bytes and marks, so a clear or a new search meanwhile
  // does not disturb it. The future gives false if the document cannot be loaded, is locked or
  // cannot be written.
  return QtConcurrent::run([bytes = mFile.bytes, marks, path] {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document || document->isLocked()) return false;
    for (const Mark& mark : marks) {
      std::unique_ptr<Poppler::Page> page = document->page(mark.page);
      if (!page) continue;
      // On a page 600 wide, a line starting at x 60 is placed at 0.1.
      const QSizeF size = page->pageSizeF();
      // Annotations are placed in fractions of the page, from its top left.
      const QRectF r(mark.line.x() / size.width(), mark.line.y() / size.height(), mark.line.width() / size.width(),
                     mark.line.height() / size.height());
      Poppler::HighlightAnnotation annotation;
      annotation.setHighlightType(Poppler::HighlightAnnotation::Highlight);
      annotation.setBoundary(r);
      Poppler::HighlightAnnotation::Quad quad;
      quad.points[0] = r.topLeft();
      quad.points[1] = r.topRight();
      quad.points[2] = r.bottomRight();
      quad.points[3] = r.bottomLeft();
      quad.capStart = quad.capEnd = false;
      quad.feather = 0.1;
      annotation.setHighlightQuads({quad});
      Poppler::Annotation::Style style;
      style.setColor(mark.color);
      annotation.setStyle(style);
      page->addAnnotation(&annotation);
    }
    std::unique_ptr<Poppler::PDFConverter> converter = document->pdfConverter();
    converter->setOutputFileName(path);
    // Without WithChanges the converter would write the document without the annotations added
    // above.
    converter->setPDFOptions(converter->pdfOptions() | Poppler::PDFConverter::WithChanges);
    return converter->convert();
  });
}
