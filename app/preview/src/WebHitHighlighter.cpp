/*
 * Highlights search words in a shown web page in short asynchronous steps that leave the event
 * loop free. start has earlier highlights removed, walked gathers the page text slice by slice,
 * and a pool thread searches it. matched filters and sorts the hits and passes them to the page,
 * then wrapped receives them slice by slice as they are placed, adding a scroller mark and an
 * occurrence for each. cancel raises the run number, which the script callbacks and matched
 * compare, so late answers of an abandoned run are dropped.
 */
#include "preview/WebHitHighlighter.h"

#include <QtConcurrent>
#include <algorithm>

#include "WebPageScripts.h"
#include "preview/HighlightPalette.h"
#include "preview/HitExtractor.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MoreWebView.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr int kPaletteSize = 6;
}

WebHitHighlighter::WebHitHighlighter(JVMarkedScroller* scroller, QObject* parent)
    : QObject(parent), mScroller(scroller) {
  // Restarted only after a slice's answer has arrived: slices never overlap, and other events get
  // their turn between them.
  mStepTimer.setSingleShot(true);
  mStepTimer.setInterval(0);
  connect(&mStepTimer, &QTimer::timeout, this, &WebHitHighlighter::runStep);
  connect(&mMatching, &QFutureWatcher<std::vector<QuorvalFoundWord>>::finished, this, &WebHitHighlighter::matched);
}

bool WebHitHighlighter::current(uint64_t run) const { return run == mRun && mRunning && mView; }

void WebHitHighlighter::cancel() {
  // Script answers and a search already under way are not called back; the new number makes them
  // stale when they arrive.
  ++mRun;
  mStepTimer.stop();
  mRunning = false;
  mOccurrences.clear();
  mHits.clear();
  mText.clear();
  mScroller->removeAllMarks();
}

void WebHitHighlighter::start(MoreWebView* view, const std::vector<QuorvalSearchWord>& words, const QList<bool>& flags,
                              qsizetype excerptExtension) {
  // Must come before mRun is read below, because it gives this run its number.
  cancel();
  mView = view;
  mWords = words;
  mFlags = flags;
  mExtension = excerptExtension;
  mRunning = true;
  const uint64_t run = mRun;
  // The page answers later, when this object may already be destroyed.
  QPointer<WebHitHighlighter> self = this;
  // The previous run's elements are taken out first, even when no word is searched this time.
  view->runPreviewScript(WebPageScripts::beginWalk(), [self, run](const QVariant&) {
    if (!self || !self->current(run)) return;
    if (self->mWords.empty()) return self->finish();
    self->mStep = Step::Walk;
    self->mStepTimer.start();
  });
}

void WebHitHighlighter::runStep() {
  if (!mRunning || !mView) return;
  const uint64_t run = mRun;
  QPointer<WebHitHighlighter> self = this;
  const bool walking = mStep == Step::Walk;
  mView->runPreviewScript(walking ? WebPageScripts::walkSlice(kSliceMs) : WebPageScripts::wrapSlice(kSliceMs),
                          [self, run, walking](const QVariant& answer) {
                            if (!self || !self->current(run)) return;
                            if (walking) self->walked(answer);
                            else self->wrapped(answer);
                          });
}

void WebHitHighlighter::walked(const QVariant& answer) {
  const QVariantMap result = answer.toMap();
  if (!result.value("done").toBool()) {
    // An empty map has no "done" either, so it must be told apart from {done: false}; otherwise
    // the walk would be repeated without end.
    if (result.isEmpty()) return finish();  // the page is gone or refused the script
    mStepTimer.start();
    return;
  }
  mText = result.value("text").toString();
  // One watcher serves all runs, so the number travels with it and matched can tell whose result
  // it holds.
  mMatching.setProperty("run", QVariant::fromValue(mRun));
  // Text and words are captured by value: cancel may clear the members while the pool thread is
  // still searching.
  mMatching.setFuture(QtConcurrent::run([text = mText, words = mWords] {
    std::vector<QuorvalFoundWord> found;
    if (!text.isEmpty())
      QuorvalQueryText::SearchOneDoc(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()), words,
                                     found);
    return found;
  }));
}

void WebHitHighlighter::matched() {
  if (mMatching.property("run").toULongLong() != mRun || !mRunning || !mView) return;
  std::vector<QuorvalFoundWord> found = mMatching.result();
  std::erase_if(found, [this](const QuorvalFoundWord& hit) {
    // A word index beyond the end of the flags counts as switched on.
    const bool on = hit.searchWordIndex >= mFlags.size() || mFlags[hit.searchWordIndex];
    return !on || hit.position < 0 || hit.length <= 0 || hit.position + hit.length > mText.size();
  });
  // The page is wrapped from its top down, each text node cut from its start on.
  std::stable_sort(found.begin(), found.end(),
                   [](const QuorvalFoundWord& a, const QuorvalFoundWord& b) { return a.position < b.position; });
  // From here the order is fixed: an index into mHits is also the index into the page's own hit
  // list, which wrapped relies on.
  mHits = std::move(found);
  if (mHits.empty()) return finish();
  QStringList hits, colours;
  for (const QuorvalFoundWord& hit : mHits)
    hits << QString("[%1,%2,%3]").arg(hit.position).arg(hit.length).arg(hit.searchWordIndex);
  for (int i = 0; i < kPaletteSize; ++i) colours << HighlightPalette::lightHighlightColor(i).name();
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // A factor of 1.2 gives 120 percent; zero or a negative factor falls back to 100.
  const int fontSize = qRound(defaults.doubleForKey("HighlightFontSizeFactor") * 100);
  mView->runPreviewScript(WebPageScripts::setHits("[" + hits.join(',') + "]", colours, fontSize > 0 ? fontSize : 100,
                                                  defaults.boolForKey("HighlightBold")));
  // The hits were handed over above, and the timer can fire only after control returns to the
  // event loop, so the first wrapping script is requested after them.
  mStep = Step::Wrap;
  mStepTimer.start();
}

void WebHitHighlighter::wrapped(const QVariant& answer) {
  const QVariantMap result = answer.toMap();
  if (result.isEmpty()) return finish();
  // Noted before the loop adds to the list, so that firstOccurrencesReady is emitted once per run,
  // at the first slice that places something.
  const bool noneBefore = mOccurrences.isEmpty();
  const QVariantList placed = result.value("placed").toList();
  for (const QVariant& entry : placed) {
    const QVariantList pair = entry.toList();
    const qsizetype index = pair.value(0).toLongLong();
    // The index comes from the page's answer, so it is checked before it is used on mHits.
    if (index < 0 || index >= qsizetype(mHits.size())) continue;
    const QuorvalFoundWord& hit = mHits[size_t(index)];
    Occurrence occurrence;
    occurrence.excerpt =
        HitExtractor::getExcerptFrom(mText, {hit.position, hit.length}, mExtension, &occurrence.excerptHit);
    occurrence.searchItemIdx = hit.searchWordIndex;
    occurrence.location = hit.position;
    occurrence.length = hit.length;
    // The list's size before the append is the new occurrence's number. The page lists its
    // elements in the same order, so that number also serves goToOccurrence.
    mScroller->addMarkAt(int64_t(pair.value(1).toDouble()), mOccurrences.size(),
                         HighlightPalette::mediumHighlightColor(hit.searchWordIndex));
    mOccurrences << occurrence;
  }
  emit batchDone(int(placed.size()));
  if (noneBefore && !mOccurrences.isEmpty()) emit firstOccurrencesReady();
  if (result.value("done").toBool()) return finish();
  mStepTimer.start();
}

void WebHitHighlighter::scrollToOccurrence(int n) {
  if (mView && n >= 0 && n < mOccurrences.size()) mView->runPreviewScript(WebPageScripts::goToOccurrence(n));
}

// The occurrences stay for scrollToOccurrence until the next cancel or start. A cancelled run ends
// without this signal.
void WebHitHighlighter::finish() {
  mRunning = false;
  emit highlightingFinished();
}
