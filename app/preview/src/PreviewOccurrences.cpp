/*
 * Keeps the search words and the found hits of one preview, and tells its listeners about changes
 * through signals. Words arrive through setSearchWords and hits through addOccurrence; toggling a
 * word or going to a hit is passed on to the preview. The highlight flags and word counts run
 * parallel to the word list, so an index means the same word in all three.
 */
#include "preview/PreviewOccurrences.h"

#include <QProgressBar>

#include "preview/PreviewController.h"

PreviewOccurrences::PreviewOccurrences(PreviewController* preview, bool partOfSearchWindow, QObject* parent)
    : QObject(parent), mPreview(preview), mPartOfSearchWindow(partOfSearchWindow) {}

PreviewOccurrences::~PreviewOccurrences() {
  // The preview may have been given another controller meanwhile, and that one must stay
  // registered.
  if (mPreview && mPreview->occurrencesController() == this) mPreview->setOccurrencesController(nullptr);
}

void PreviewOccurrences::setProgressBar(QProgressBar* bar) { mProgress = bar; }

void PreviewOccurrences::toggleSearchWord(int index) {
  if (index < 0 || index >= mHighlightFlags.size()) return;
  mHighlightFlags[index] = !mHighlightFlags[index];
  emit listChanged();
  if (mPreview) mPreview->highlightWords(mHighlightFlags, true);
}

void PreviewOccurrences::animateProgress(bool animate) {
  if (mProgress) {
    mProgress->setRange(0, 0);
    mProgress->setVisible(animate);
  }
  // The end is announced even when no progress bar was set.
  if (!animate) emit searchEnded();
}

void PreviewOccurrences::determinateProgress(float done) {
  if (!mProgress) return;
  mProgress->setRange(0, 1000);
  // The bar counts in thousandths, so 0.25 becomes 250.
  mProgress->setValue(int(done * 1000));
  mProgress->show();
}

void PreviewOccurrences::clearOccurrencesList() {
  mExcerpts.clear();
  // Words and flags survive the clearing; the counts restart at zero, one for each word.
  mWordCounts = QList<int>(mSearchWords.size(), 0);
  mCurrent = 0;
  emit occurrencesCleared();
  emit listChanged();
  emit currentOccurrenceShown(-1);
}

void PreviewOccurrences::setSearchWords(const QStringList& words) {
  // Setting the same words again keeps the user's switched-off words and the counts, but still
  // highlights anew.
  if (words != mSearchWords) {
    mSearchWords = words;
    mHighlightFlags = QList<bool>(words.size(), true);
    mWordCounts = QList<int>(words.size(), 0);
  }
  emit listChanged();
  if (mPreview) mPreview->highlightWords(mHighlightFlags, false);
}

void PreviewOccurrences::updateOccurrencesWidgets(int32_t index) {
  // A negative index leaves the current hit as it was, yet it is still passed on in the signal.
  if (index >= 0 && index != mCurrent) {
    mCurrent = index;
    emit listChanged();
  }
  emit currentOccurrenceShown(index);
}

void PreviewOccurrences::goToOccurrence(int32_t index) {
  if (index < 0 || index >= mExcerpts.size()) return;
  updateOccurrencesWidgets(index);
  if (mPreview) mPreview->goToOccurrence(index);
}

void PreviewOccurrences::addOccurrence(const QString& excerpt, HitExtractor::Range, uint32_t page, const QRectF& rect,
                                       int64_t searchItemIdx) {
  mExcerpts << excerpt;
  // A hit with an index outside the word list is listed but counted for no word.
  if (searchItemIdx >= 0 && searchItemIdx < mWordCounts.size()) ++mWordCounts[searchItemIdx];
  emit occurrenceAdded(excerpt, page, rect.top());
  emit listChanged();
}

void PreviewOccurrences::highlightTOCItemForPage(uint32_t page, const QRectF& rect, bool strict, bool) {
  emit outlineEntryHighlighted(page, rect.center().y(), strict);
}
