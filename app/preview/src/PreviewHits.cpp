/*
 * Runs the highlighting of the search words in the page being shown and keeps the hit counter, the
 * owner's list and the current hit in step. start picks the highlighter by the pane's page, so the
 * page must be shown first; the highlighter then reports in batches, and hits not yet passed on go
 * to the owner. Jumps from marks and first hits go through the owner when there is one, otherwise
 * straight to goToOccurrence. mCurrent and mReported both refer to the list that occurrences
 * returns for the page.
 */
#include "preview/PreviewHits.h"

#include <QScrollBar>

#include "preview/JVMarkedScroller.h"
#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/OccurrencesController.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfHitLayer.h"
#include "preview/PreviewPane.h"
#include "preview/PreviewSearchWords.h"
#include "preview/TextHitHighlighter.h"
#include "preview/WebHitHighlighter.h"
#include "preview/WebPreviewHolder.h"

namespace {
constexpr int kOccurrenceTopOffset = 36;  // a hit lands this far below the top of the view
}  // namespace

// The highlighters are created before the connect methods run, since those attach to their
// signals. The pane must not be null here, although the later methods allow for its being gone.
PreviewHits::PreviewHits(PreviewPane* pane, QObject* parent) : QObject(parent), mPane(pane) {
  mTextHighlighter = new TextHitHighlighter(pane->textView(), pane->scroller(), this);
  mPdfHighlighter = new PdfHitHighlighter(pane->pdfView(), pane->pdfScroller(), this);
  connect(pane, &PreviewPane::nextOccurrenceRequested, this, &PreviewHits::goToNextOccurrence);
  connect(pane, &PreviewPane::previousOccurrenceRequested, this, &PreviewHits::goToPreviousOccurrence);
  connectText();
  connectWeb();
  connectPdf();
}

// This highlighter belongs to the web holder, so it is fetched through the pane each time and is
// null without one.
WebHitHighlighter* PreviewHits::webHighlighter() const { return mPane ? mPane->webHolder()->highlighter() : nullptr; }

void PreviewHits::start(const PreviewSearchWords& words) {
  // -1 means that no hit is current yet, so goToNextOccurrence begins at hit 0.
  mCurrent = -1;
  mReported = 0;
  const PreviewPane::Page page = mPane ? mPane->page() : PreviewPane::kNothing;
  if (page == PreviewPane::kPDF) {
    if (mOwner) mOwner->resetHits();  // the outline's counts start again
    mPdfHighlighter->start(words.words(), words.highlightFlags(), words.excerptExtension());
  } else if (page == PreviewPane::kWeb) {
    WebPreviewHolder* web = mPane->webHolder();
    web->highlighter()->start(web->webView(), words.words(), words.highlightFlags(), words.excerptExtension());
  } else if (page == PreviewPane::kText) {
    mTextHighlighter->start(words.words(), words.highlightFlags(), words.excerptExtension());
  } else {
    // Nothing is searched on these pages, so no highlighter will signal the end and the progress
    // has to be stopped here.
    stopProgress();
    return;
  }
  showCount();
}

// For a text put into the view just now: old hits are dropped and the view goes to the top before
// the search starts, so a jump to the first hit is not undone by the scrolling.
void PreviewHits::startInNewText(const PreviewSearchWords& words) {
  mTextHighlighter->textReplaced();
  if (mPane) mPane->textView()->verticalScrollBar()->setValue(0);
  start(words);
}

void PreviewHits::reset() {
  if (mPane) {  // the highlighters' views went with the pane
    mTextHighlighter->textReplaced();
    mPdfHighlighter->clear();
  }
  mReported = 0;
  mCurrent = -1;
  // start leaves this flag alone, so a value set after a reset holds for the hits that follow.
  mDontGoToFirst = false;
}

void PreviewHits::showCount() {
  if (mPane) mPane->showOccurrence(mCurrent, int(occurrences().size()));
}

// The text highlighter answers for every page other than PDF and web, and also when there is no
// pane.
const QList<Occurrence>& PreviewHits::occurrences() const {
  if (mPane && mPane->page() == PreviewPane::kPDF) return mPdfHighlighter->occurrences();
  if (mPane && mPane->page() == PreviewPane::kWeb) return mPane->webHolder()->highlighter()->occurrences();
  return mTextHighlighter->occurrences();
}

// Makes hit n current and scrolls to it where the page allows. An n outside the list scrolls
// nothing, yet it is still stored and reported to the counter, the owner and the listeners.
void PreviewHits::goToOccurrence(int n) {
  // Started before any scrolling, so that followScrolledMark can ignore the marks passed on the
  // way.
  mGoToTime.start();
  mCurrent = n;
  const QList<Occurrence>& shown = occurrences();
  const bool reachable = mPane && n >= 0 && n < shown.size();
  if (reachable && mPane->page() == PreviewPane::kPDF) {
    // A hit may have several page parts; the jump goes to the first, so the list must not be
    // empty.
    const PdfHitPart& part = mPdfHighlighter->partsOf(n).first();
    // A jump is not a scroll by hand: the outline marks the hit's own entry instead.
    mJumping = true;
    // followScrolledPage checks mJumping, which covers page changes signalled while this call
    // runs.
    mPane->pdfView()->scrollToPageRect(part.page, part.bounds, kOccurrenceTopOffset);
    mJumping = false;
    mPane->pdfView()->hits()->setCurrentHighlight(part.page, part.bounds);
    if (mOwner) mOwner->highlightTOCItemForPage(uint32_t(part.page), part.bounds, true, false);
  } else if (reachable && mPane->page() == PreviewPane::kWeb) {
    mPane->webHolder()->highlighter()->scrollToOccurrence(n);
  } else if (reachable) {
    const Occurrence& o = shown[n];
    // The hit is selected: the find indicator of this view, and what Copy takes.
    mPane->textView()->showCharacterRange(int(o.location), int(o.length), kOccurrenceTopOffset);
    if (mOwner) mOwner->clearTOCItem();
  }
  showCount();
  // Only the owner's widgets are updated here. Calling its goToOccurrence could come straight back
  // to this method.
  if (mOwner) mOwner->updateOccurrencesWidgets(n);
  emit currentOccurrenceChanged(n);
}

void PreviewHits::goToNextOccurrence() {
  // There is no wrapping: with three hits, current 2 stays put. With no hits, -1 is not below -1,
  // so nothing happens either.
  if (mCurrent < occurrences().size() - 1) goToOccurrence(mCurrent + 1);
}

void PreviewHits::goToPreviousOccurrence() {
  if (mCurrent > 0) goToOccurrence(mCurrent - 1);
}

void PreviewHits::connectText() {
  connect(mTextHighlighter, &TextHitHighlighter::batchDone, this, &PreviewHits::reportBatch);
  connect(mTextHighlighter, &TextHitHighlighter::highlightingFinished, this, &PreviewHits::stopProgress);
  // A clicked mark goes through the owner, whose list then makes it current.
  connect(mPane->scroller(), &JVMarkedScroller::markClicked, this, [this](int64_t id) { goThroughOwner(int(id)); });
}

void PreviewHits::connectWeb() {
  WebPreviewHolder* web = mPane->webHolder();
  // The page's hits reach the owner as the text's do.
  connect(web->highlighter(), &WebHitHighlighter::batchDone, this, &PreviewHits::reportBatch);
  connect(web->highlighter(), &WebHitHighlighter::highlightingFinished, this, &PreviewHits::stopProgress);
  connect(web->scroller(), &JVMarkedScroller::markClicked, this, [this](int64_t id) { goThroughOwner(int(id)); });
}

void PreviewHits::connectPdf() {
  connect(mPdfHighlighter, &PdfHitHighlighter::sliceDone, this, &PreviewHits::reportPdfSlice);
  connect(mPdfHighlighter, &PdfHitHighlighter::highlightingFinished, this, &PreviewHits::stopProgress);
  // The first hit and a clicked mark go through the owner's list, which makes them current.
  connect(mPdfHighlighter, &PdfHitHighlighter::firstOccurrencesReady, this, [this] {
    // PDF hits wait for this signal before the first jump, whereas reportBatch jumps by itself for
    // text and web pages.
    if (!mDontGoToFirst) goThroughOwner(0);
  });
  connect(mPane->pdfScroller(), &JVMarkedScroller::markClicked, this, [this](int64_t id) { goThroughOwner(int(id)); });
  connect(mPane->pdfScroller(), &JVMarkedScroller::nearestMarkChanged, this, &PreviewHits::followScrolledMark);
  connect(mPane->pdfView(), &MorePDFView::currentPageChanged, this, &PreviewHits::followScrolledPage);
}

// The highlighter's list grows from batch to batch, so only its new tail is passed on: with 5
// reported and 8 in the list, hits 5 to 7 are added.
void PreviewHits::reportBatch() {
  const QList<Occurrence>& shown = occurrences();
  const bool noneBefore = mReported == 0;
  if (mOwner)
    for (int i = mReported; i < shown.size(); ++i) {
      const Occurrence& o = shown[i];
      // Text and web hits have no page or rectangle to give, hence the 0 and the empty QRectF.
      mOwner->addOccurrence(o.excerpt, o.excerptHit, 0, QRectF(), o.searchItemIdx);
    }
  // Counted even without an owner, so the first jump still happens only once.
  mReported = int(shown.size());
  showCount();
  // The first hits of a document bring the first occurrence into view (through the owner's list).
  if (noneBefore && !shown.isEmpty() && !mDontGoToFirst)
    goThroughOwner(0);
  else if (mOwner)
    mOwner->updateOccurrencesWidgets(-1);
}

void PreviewHits::reportPdfSlice() {
  const QList<Occurrence>& shown = mPdfHighlighter->occurrences();
  if (mOwner) {
    for (int i = mReported; i < shown.size(); ++i) {
      // Every page part counts for the outline entry it lies under.
      for (const PdfHitPart& part : mPdfHighlighter->partsOf(i))
        mOwner->addHitForTOCItemForPage(uint32_t(part.page), part.bounds.topLeft());
      const Occurrence& o = shown[i];
      mOwner->addOccurrence(o.excerpt, o.excerptHit, uint32_t(o.page), o.rect, o.searchItemIdx);
    }
    // The outline and thumbnails are refreshed once per slice, and only if it brought hits; the
    // test needs mReported as it was before the slice.
    if (shown.size() > mReported) {
      mOwner->reloadTOC();
      mOwner->updateOccurrencesInThumbnails();
    }
  }
  mReported = int(shown.size());
  showCount();
}

// With an owner mCurrent is not changed here; it changes when the owner calls goToOccurrence in
// turn.
void PreviewHits::goThroughOwner(int n) {
  if (mOwner)
    mOwner->goToOccurrence(int32_t(n));
  else
    goToOccurrence(n);
}

void PreviewHits::followScrolledMark(int64_t identifier) {
  // The scrolling of a jump to a hit passes other marks: for a moment they are not followed.
  constexpr qint64 kJumpScrollingMs = 100;
  // After a jump at 0 ms, a mark reported at 60 ms is ignored and one at 150 ms becomes current.
  // Before the first jump the timer is not valid, so marks are followed at once. A negative
  // identifier means no mark.
  if (identifier < 0 || (mGoToTime.isValid() && mGoToTime.elapsed() <= kJumpScrollingMs)) return;
  mCurrent = int(identifier);
  showCount();
  if (mOwner) mOwner->updateOccurrencesWidgets(mCurrent);
  emit currentOccurrenceChanged(mCurrent);
}

void PreviewHits::followScrolledPage(int page) {
  if (!mOwner || mJumping || page < 0 || !mPane) return;
  const QSizeF size = mPane->pdfView()->pageSize(page);
  // The page's middle stands for its position, as an empty rectangle: a page of 600 by 800 gives
  // the point 300, 400.
  mOwner->highlightTOCItemForPage(uint32_t(page), QRectF(QPointF(size.width() / 2, size.height() / 2), QSizeF()), false,
                                  true);
}

void PreviewHits::stopProgress() {
  if (mOwner) mOwner->animateProgress(false);
}
