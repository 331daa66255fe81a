/*
 * Relays the progress and results of a search to the side pane and its outline, and tells the tab
 * by signals what else has changed. It stores no hits itself: the pane's list is the record, and
 * an index in it names the same hit in the preview.
 */
#include "preview/PreviewTabOccurrences.h"

#include <QProgressBar>

#include "preview/PdfOutlineView.h"
#include "preview/PreviewAccessoryPane.h"
#include "preview/PreviewController.h"

PreviewTabOccurrences::PreviewTabOccurrences(PreviewAccessoryPane* accessory, PreviewController* preview,
                                             QObject* parent)
    : QObject(parent), mAccessory(accessory), mPreview(preview) {}

// A range of 0 to 0 makes QProgressBar show a busy bar without a value. Stopping hides it and
// announces the end of the search.
void PreviewTabOccurrences::animateProgress(bool animate) {
  QProgressBar* progress = mAccessory->progress();
  progress->setRange(0, 0);
  progress->setVisible(animate);
  if (!animate) emit searchEnded();
}

// Expects a fraction from 0 to 1 and shows it in thousandths, so 0.25 becomes 250. Setting the
// range again ends the busy display.
void PreviewTabOccurrences::determinateProgress(float done) {
  QProgressBar* progress = mAccessory->progress();
  progress->setRange(0, 1000);
  progress->setValue(int(done * 1000));
  progress->show();
}

void PreviewTabOccurrences::clearOccurrencesList() { mAccessory->clearOccurrences(); }

void PreviewTabOccurrences::setSearchWords(const QStringList&) {}

void PreviewTabOccurrences::updateOccurrencesWidgets(int32_t index) {
  if (index >= 0) mAccessory->showOccurrence(index);
}

void PreviewTabOccurrences::goToOccurrence(int32_t index) {
  // An index outside the list is dropped before either side moves, which keeps the pane and the
  // preview on the same hit.
  if (index < 0 || index >= mAccessory->occurrenceCount()) return;
  mAccessory->showOccurrence(index);
  mPreview->goToOccurrence(index);
}

void PreviewTabOccurrences::addOccurrence(const QString& excerpt, HitExtractor::Range, uint32_t page,
                                          const QRectF& rect, int64_t) {
  mAccessory->addOccurrence(excerpt, page, rect.top());
}

void PreviewTabOccurrences::updateOccurrencesInThumbnails() {
  if (mAccessory->shownAccessory() == PreviewAccessoryPane::kPageThumbnails) emit pageThumbnailsNeedUpdate();
}

void PreviewTabOccurrences::setTOCRoot(const PdfOutline* outline, int pageCount) {
  // Stored before the signal, so that a receiver reading the outline finds the new one.
  mAccessory->outlineView()->setOutline(outline, pageCount);
  emit outlineChanged();
}

void PreviewTabOccurrences::resetHits() { mAccessory->outlineView()->resetHits(); }

void PreviewTabOccurrences::addHitForTOCItemForPage(uint32_t page, const QPointF& point) {
  mAccessory->outlineView()->addHit(page, point);
}

void PreviewTabOccurrences::reloadTOC() { mAccessory->outlineView()->reloadCounts(); }

void PreviewTabOccurrences::highlightTOCItemForPage(uint32_t page, const QRectF& rect, bool strict, bool) {
  // The middle of the hit decides its entry: a rectangle from 100 to 120 looks up 110.
  mAccessory->outlineView()->highlightEntryForPage(page, rect.center().y(), strict);
  emit outlineEntryHighlighted();
}

void PreviewTabOccurrences::clearTOCItem() { mAccessory->outlineView()->clearHighlightedEntry(); }

void PreviewTabOccurrences::setPreviewTitle(const QString& title) { emit previewTitleChanged(title); }

void PreviewTabOccurrences::updatePreviewType(int32_t kind) { emit previewTypeChanged(kind); }
