#include "preview/TextHitHighlighter.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QtConcurrent>

#include "lexon/QuorvalQuery.h"
#include "preview/HighlightPalette.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MoreTextView.h"
#include "toolkit/UserDefaults.h"

TextHitHighlighter::TextHitHighlighter(MoreTextView* view, JVMarkedScroller* scroller, QObject* parent)
    : QObject(parent), mView(view), mScroller(scroller) {
  mBatchTimer.setSingleShot(true);
  mBatchTimer.setInterval(0);
  connect(&mBatchTimer, &QTimer::timeout, this, &TextHitHighlighter::nextBatch);
  connect(&mMatching, &QFutureWatcher<std::vector<QuorvalFoundWord>>::finished, this, &TextHitHighlighter::matched);
}

void TextHitHighlighter::registerDefaults() {
  UserDefaults::standardUserDefaults().registerDefaults(
      {{"HighlightFontSizeFactor", CPropertyList::Real(1.2)}, {"HighlightBold", CPropertyList::Bool(true)}});
}

void TextHitHighlighter::cancel() {
  ++mRun;
  mBatchTimer.stop();
  if (mStarted && !mFinished) mFinished = true;
}

void TextHitHighlighter::textReplaced() {
  cancel();
  mStarted = mColoured = false;
  mView->document()->clearUndoRedoStacks();
  mOccurrences.clear();
  mFound.clear();
  mScroller->removeAllMarks();
}

void TextHitHighlighter::start(const std::vector<QuorvalSearchWord>& words, const QList<bool>& flags,
                               qsizetype excerptExtension) {
  cancel();
  QTextDocument* document = mView->document();
  // The previous run's colours go with one undo; the selection stays where it was.
  if (mStarted && mColoured) {
    const QTextCursor selection = mView->textCursor();
    document->undo();
    mView->setTextCursor(selection);
  }
  document->clearUndoRedoStacks();
  document->setUndoRedoEnabled(true);
  mStarted = true;
  mFinished = mColoured = false;
  mFlags = flags;
  mExtension = excerptExtension;
  mText = document->toPlainText();
  mFound.clear();
  mProcessed = 0;
  mOccurrences.clear();
  mScroller->removeAllMarks();
  const uint64_t run = ++mRun;
  mMatching.setProperty("run", QVariant::fromValue(run));
  mMatching.setFuture(QtConcurrent::run([text = mText, words] {
    std::vector<QuorvalFoundWord> found;
    if (!words.empty() && !text.isEmpty())
      QuorvalQueryText::SearchOneDoc(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()), words,
                                     found);
    return found;
  }));
}

void TextHitHighlighter::matched() {
  if (mMatching.property("run").toULongLong() != mRun || !mStarted || mFinished) return;
  mFound = mMatching.result();
  // Only hits inside the text can be shown.
  std::erase_if(mFound, [this](const QuorvalFoundWord& hit) {
    return hit.position < 0 || hit.length <= 0 || hit.position + hit.length > mText.size();
  });
  nextBatch();
}

void TextHitHighlighter::colour(const QuorvalFoundWord& hit) {
  QTextCursor cursor(mView->document());
  cursor.setPosition(hit.position);
  cursor.setPosition(hit.position + hit.length, QTextCursor::KeepAnchor);
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  QTextCharFormat format;
  const bool dark = mView->palette().color(QPalette::Base).lightness() < 128;
  format.setBackground(HighlightPalette::appearanceHighlightColor(hit.searchWordIndex, dark));
  if (dark) format.setForeground(mView->palette().color(QPalette::Text));
  QTextCursor at(mView->document());
  at.setPosition(hit.position + 1);
  const QFont font = at.charFormat().font();
  const double factor = defaults.doubleForKey("HighlightFontSizeFactor");
  if (font.pointSizeF() > 0 && factor > 0) format.setFontPointSize(font.pointSizeF() * factor);
  if (defaults.boolForKey("HighlightBold")) format.setFontWeight(QFont::Bold);
  cursor.mergeCharFormat(format);
}

void TextHitHighlighter::nextBatch() {
  const bool noneListedBefore = mOccurrences.isEmpty();
  QElapsedTimer slice;
  slice.start();
  const qsizetype end = std::min<qsizetype>(hitCount(), mProcessed + kBatchSize);
  const qsizetype first = mProcessed;
  QTextCursor edit(mView->document());
  // All colours of one run are one undoable change.
  if (mColoured) edit.joinPreviousEditBlock();
  else edit.beginEditBlock();
  mColoured = true;
  QList<qsizetype> listed;
  while (mProcessed < end) {
    const QuorvalFoundWord& hit = mFound[size_t(mProcessed)];
    const bool on = hit.searchWordIndex >= mFlags.size() || mFlags[hit.searchWordIndex];
    if (on) {
      colour(hit);
      listed << mProcessed;
    }
    ++mProcessed;
    if (slice.elapsed() >= kSliceMs) break;
  }
  edit.endEditBlock();
  for (qsizetype i : listed) {
    const QuorvalFoundWord& hit = mFound[size_t(i)];
    Occurrence occurrence;
    occurrence.excerpt = HitExtractor::getExcerptFrom(mText, {hit.position, hit.length}, mExtension,
                                                      &occurrence.excerptHit);
    occurrence.searchItemIdx = hit.searchWordIndex;
    occurrence.location = hit.position;
    occurrence.length = hit.length;
    mScroller->addMarkAt(int64_t(mView->pointForCharacterAtIndex(hit.position).y()), mOccurrences.size(),
                         HighlightPalette::mediumHighlightColor(hit.searchWordIndex));
    mOccurrences << occurrence;
  }
  emit batchDone(int(mProcessed - first));
  if (noneListedBefore && !mFound.empty()) emit firstOccurrencesReady();
  if (mProcessed < hitCount()) {
    mBatchTimer.start();
    return;
  }
  mFinished = true;
  mText.clear();
  emit highlightingFinished();
}
