/*
 * Finds the hits of the search words on worker threads, then colours them batch by batch in the
 * view. start takes the text and matches all of it, and for a long text also its beginning, so
 * that the first hits show early. matchedBeginning and matched fill mFound; nextBatch colours from
 * mProcessed on, lists each hit shown in mOccurrences and gives it a mark in the scroller.
 * placeMarks corrects the marks as the layout advances. mRun numbers the runs, so that results of
 * a cancelled one are ignored.
 */
#include "preview/TextHitHighlighter.h"

#include <QElapsedTimer>
#include <QTextDocument>
#include <QtConcurrent>
#include <algorithm>

#include "lexon/QuorvalQuery.h"
#include "preview/HighlightPalette.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MoreTextView.h"
#include "toolkit/UserDefaults.h"

TextHitHighlighter::TextHitHighlighter(MoreTextView* view, JVMarkedScroller* scroller, QObject* parent)
    : QObject(parent), mView(view), mScroller(scroller) {
  mBatchTimer.setSingleShot(true);
  // A zero interval lets the event loop handle waiting input between two batches.
  mBatchTimer.setInterval(0);
  connect(&mBatchTimer, &QTimer::timeout, this, &TextHitHighlighter::nextBatch);
  connect(&mMatching, &QFutureWatcher<std::vector<QuorvalFoundWord>>::finished, this, &TextHitHighlighter::matched);
  connect(&mBeginning, &QFutureWatcher<std::vector<QuorvalFoundWord>>::finished, this,
          &TextHitHighlighter::matchedBeginning);
  connect(mView, &MoreTextView::layoutAdvanced, this, &TextHitHighlighter::placeMarks);
}

void TextHitHighlighter::registerDefaults() {
  UserDefaults::standardUserDefaults().registerDefaults(
      {{"HighlightFontSizeFactor", CPropertyList::Real(1.2)}, {"HighlightBold", CPropertyList::Bool(true)}});
}

void TextHitHighlighter::cancel() {
  // Matching already under way is not stopped; its result arrives with the old number and is
  // dropped.
  ++mRun;
  mBatchTimer.stop();
  mView->holdLazyLayout(false);
  if (mStarted && !mFinished) mFinished = true;
}

void TextHitHighlighter::textReplaced() {
  cancel();
  mStarted = false;
  mView->textReplaced();
  mOccurrences.clear();
  mFound.clear();
  mScroller->removeAllMarks();
  mFirstEstimated = 0;
}

void TextHitHighlighter::start(const std::vector<QuorvalSearchWord>& words, const QList<bool>& flags,
                               qsizetype excerptExtension) {
  cancel();
  // The previous run's colours go; the selection stays where it was.
  mView->clearHighlights();
  mStarted = true;
  mFinished = mComplete = false;
  mFlags = flags;
  mExtension = excerptExtension;
  // A line end counts as one character here as in the document, so a hit's position serves both.
  mText = mView->document()->toPlainText();
  mFound.clear();
  mProcessed = 0;
  mOccurrences.clear();
  mScroller->removeAllMarks();
  mFirstEstimated = 0;
  // Colouring waits in the blocks not laid out yet, so it outruns the layout while held.
  mView->holdLazyLayout(true);
  const uint64_t run = ++mRun;
  mBeginningEnd = -1;
  if (mText.size() > 2 * kBeginning) {
    const qsizetype lineEnd = mText.indexOf(QLatin1Char('\n'), kBeginning);
    // The cut is at the first line end from kBeginning on, unless there is none or it lies beyond
    // twice kBeginning: then it is at kBeginning itself.
    const qsizetype cut = lineEnd < 0 || lineEnd > 2 * kBeginning ? kBeginning : lineEnd;
    // Hits this far before the cut do not depend on the text after it (phrases, groups).
    mBeginningEnd = cut - kBeginningMargin;
    mBeginning.setProperty("run", QVariant::fromValue(run));
    mBeginning.setFuture(QtConcurrent::run([text = mText.left(cut), words] { return Match(text, words); }));
  }
  mMatching.setProperty("run", QVariant::fromValue(run));
  mMatching.setFuture(QtConcurrent::run([text = mText, words] { return Match(text, words); }));
}

// Runs on a pool thread and so works on its arguments alone.
std::vector<QuorvalFoundWord> TextHitHighlighter::Match(const QString& text,
                                                        const std::vector<QuorvalSearchWord>& words) {
  std::vector<QuorvalFoundWord> found;
  if (!words.empty() && !text.isEmpty())
    QuorvalQueryText::SearchOneDoc(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()), words,
                                   found);
  // Only hits inside the text can be shown.
  std::erase_if(found, [&text](const QuorvalFoundWord& hit) {
    // In a text of 100 characters a hit of 5 at 98 would end at 103 and is dropped.
    return hit.position < 0 || hit.length <= 0 || hit.position + hit.length > text.size();
  });
  return found;
}

void TextHitHighlighter::matchedBeginning() {
  // Once mComplete is set, mFound holds the whole text's hits, which this shorter list must not
  // replace.
  if (mBeginning.property("run").toULongLong() != mRun || !mStarted || mFinished || mComplete) return;
  mFound = mBeginning.result();
  std::erase_if(mFound, [this](const QuorvalFoundWord& hit) { return hit.position + hit.length > mBeginningEnd; });
  // Whole batches of 50 (the whole text's hits go on from there); fewer are shown all the same.
  if (mFound.size() > size_t(kBatchSize)) mFound.resize(mFound.size() / kBatchSize * kBatchSize);
  if (!mFound.empty()) nextBatch();
}

void TextHitHighlighter::matched() {
  if (mMatching.property("run").toULongLong() != mRun || !mStarted || mFinished) return;
  std::vector<QuorvalFoundWord> all = mMatching.result();
  mComplete = true;
  // Nothing is coloured yet, so the full list is simply taken; an empty one also goes through
  // nextBatch, which ends the run.
  if (mProcessed == 0) {
    mFound = std::move(all);
    mBatchTimer.stop();
    nextBatch();
    return;
  }
  // The beginning's hits were coloured already: the whole text's must start with them.
  const size_t early = size_t(std::count_if(all.begin(), all.end(), [this](const QuorvalFoundWord& hit) {
    return hit.position + hit.length <= mBeginningEnd;
  }));
  // Testing early first keeps std::equal from reading past the end of all. When the lists agree,
  // mProcessed stays and colouring goes on where it stopped.
  const bool same = early >= mFound.size() && std::equal(mFound.begin(), mFound.end(), all.begin());
  mFound = std::move(all);
  if (!same) {
    // Never seen in practice: start the colouring over with the whole text's hits.
    mView->clearHighlights();
    mScroller->removeAllMarks();
    mOccurrences.clear();
    mFirstEstimated = 0;
    mProcessed = 0;
    mBatchTimer.stop();
  }
  // An active timer already brings the next batch, which finds the new list.
  if (!mBatchTimer.isActive()) nextBatch();
}

TextHighlights::Range TextHitHighlighter::colour(const QuorvalFoundWord& hit, double factor, bool bold) const {
  QTextCharFormat format;
  const bool dark = mView->palette().color(QPalette::Base).lightness() < 128;
  format.setBackground(HighlightPalette::appearanceHighlightColor(hit.searchWordIndex, dark));
  if (dark) format.setForeground(mView->palette().color(QPalette::Text));
  // The document's own font, without the highlight, so that a second run does not enlarge it
  // again: 10 points at the registered factor 1.2 become 12 each time.
  const QFont font = mView->highlights().documentFormatAt(hit.position).font();
  if (font.pointSizeF() > 0 && factor > 0) format.setFontPointSize(font.pointSizeF() * factor);
  if (bold) format.setFontWeight(QFont::Bold);
  return {hit.position, hit.length, format};
}

void TextHitHighlighter::nextBatch() {
  const bool noneListedBefore = mOccurrences.isEmpty();
  QElapsedTimer slice;
  slice.start();
  const qsizetype end = std::min<qsizetype>(hitCount(), mProcessed + kBatchSize);
  const qsizetype first = mProcessed;
  QList<qsizetype> listed;
  QList<TextHighlights::Range> colours;
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const double factor = defaults.doubleForKey("HighlightFontSizeFactor");
  const bool bold = defaults.boolForKey("HighlightBold");
  while (mProcessed < end) {
    const QuorvalFoundWord& hit = mFound[size_t(mProcessed)];
    // A word beyond the end of the flags counts as on.
    const bool on = hit.searchWordIndex >= mFlags.size() || mFlags[hit.searchWordIndex];
    if (on) {
      colours << colour(hit, factor, bold);
      listed << mProcessed;
    }
    ++mProcessed;
    // Tested after the step, so even a slow hit moves the run on by one.
    if (slice.elapsed() >= kSliceMs) break;
  }
  // Done before the marks are added, since larger text shifts the lines they are measured by.
  mView->addHighlights(colours);
  for (qsizetype i : listed) {
    const QuorvalFoundWord& hit = mFound[size_t(i)];
    Occurrence occurrence;
    occurrence.excerpt = HitExtractor::getExcerptFrom(mText, {hit.position, hit.length}, mExtension,
                                                      &occurrence.excerptHit);
    occurrence.searchItemIdx = hit.searchWordIndex;
    occurrence.location = hit.position;
    occurrence.length = hit.length;
    // Laying nothing out: below the laid-out part the mark stands where the hit is expected.
    mScroller->addMarkAt(int64_t(mView->documentYForCharacterAtIndex(hit.position)), mOccurrences.size(),
                         HighlightPalette::mediumHighlightColor(hit.searchWordIndex));
    // Its mark was added with the list's size before this append, so mark n and occurrence n
    // belong together, which placeMarks counts on.
    mOccurrences << occurrence;
  }
  emit batchDone(int(mProcessed - first));
  // Judged by the list at the start of the batch, so it also comes when the hits so far are all
  // switched off.
  if (noneListedBefore && !mFound.empty()) emit firstOccurrencesReady();
  if (mProcessed < hitCount()) {
    mBatchTimer.start();
    return;
  }
  if (!mComplete) return;  // the beginning is done; the whole text is still being matched
  mFinished = true;
  mView->holdLazyLayout(false);
  mView->completeLayout();
  // Only the excerpts still needed it.
  mText.clear();
  emit highlightingFinished();
}

void TextHitHighlighter::placeMarks() {
  if (mOccurrences.isEmpty()) return;
  const QVector<JVMark>& marks = mScroller->marks();
  // The marks above the first estimated one stand where their hits are, unless the text was
  // laid out anew (a new width, new colours): the last of them tells.
  qsizetype from = std::min(mFirstEstimated, marks.size());
  if (from > 0) {
    bool exact = false;
    const int64_t y = int64_t(mView->documentYForCharacterAtIndex(int(mOccurrences[from - 1].location), &exact));
    // If this one moved, those above may have moved too, so all are measured anew.
    if (!exact || y != marks[from - 1].location) from = 0;
  }
  QVector<int64_t> locations;
  locations.reserve(marks.size());
  for (qsizetype i = 0; i < from; ++i) locations << marks[i].location;
  mFirstEstimated = from;
  bool allExact = true;
  for (qsizetype i = from; i < mOccurrences.size() && i < marks.size(); ++i) {
    bool exact = false;
    locations << int64_t(mView->documentYForCharacterAtIndex(int(mOccurrences[i].location), &exact));
    allExact &= exact;
    // Exact, exact, estimated, exact gives 2: the next pass keeps two marks and measures from the
    // third.
    if (allExact) mFirstEstimated = i + 1;
  }
  mScroller->setMarkLocations(locations);
}
