#include "preview/MoreTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <memory>

#include "preview/PreviewPrinting.h"

namespace {
bool LaidOut(const QTextBlock& block) { return block.isValid() && block.layout() && block.layout()->lineCount() > 0; }

int EndOf(const QTextBlock& block) { return block.position() + block.length(); }

// The document layout's timers drive its lazy layout (and its size reports, which follow
// when the hold ends): a filter on the layout object holds them.
class TimerHold : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Timer; }
};
}  // namespace

MoreTextView::MoreTextView(QWidget* parent)
    : QTextEdit(parent), mHighlights(std::make_unique<TextHighlights>(document())) {
  setReadOnly(true);
  setAccessibleName(tr("Preview"));
  setUndoRedoEnabled(false);
  // Read-only, yet the keyboard moves through the text and selects it for copying.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  mFixedWidthFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mVariableWidthFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  document()->setDefaultFont(mFixedWidthFont);
  mCatchUp.setSingleShot(true);
  mCatchUp.setInterval(0);
  connect(&mCatchUp, &QTimer::timeout, this, &MoreTextView::layOutTowardsPending);
  // The document reports its size after each step of its lazy layout and after a relayout.
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          &MoreTextView::layoutAdvanced);
}

MoreTextView::~MoreTextView() = default;

void MoreTextView::setPlainText(const QString& text, WidthFont widthFont) {
  textReplaced();
  mWidthFont = widthFont;
  document()->setDefaultFont(widthFont == WidthFont::PlainText ? mFixedWidthFont : mVariableWidthFont);
  QTextEdit::setPlainText(text);
}

void MoreTextView::textReplaced() {
  mHighlights->forget();
  mPending = {};
  mCatchUp.stop();
}

QPointF MoreTextView::pointForCharacterAtIndex(int index) const {
  const QTextBlock block = document()->findBlock(index);
  if (!block.isValid()) return {};
  // Asking for the block's rectangle lays the document out up to it, no further.
  const QRectF blockRect = document()->documentLayout()->blockBoundingRect(block);
  const QTextLayout* layout = block.layout();
  const QTextLine line = layout ? layout->lineForTextPosition(index - block.position()) : QTextLine();
  if (!line.isValid()) return blockRect.topLeft();
  return {blockRect.left() + line.cursorToX(index - block.position()), blockRect.top() + line.y()};
}

int MoreTextView::lastLaidOutBlock() const {
  const int end = TextHighlights::laidOutEnd(document());
  return end == 0 ? -1 : document()->findBlock(end - 1).blockNumber();
}

double MoreTextView::documentYForCharacterAtIndex(int index, bool* exact) const {
  if (exact) *exact = false;
  const QTextBlock block = document()->findBlock(index);
  if (LaidOut(block)) {
    if (exact) *exact = true;
    const QTextLine line = block.layout()->lineForTextPosition(index - block.position());
    return block.layout()->position().y() + (line.isValid() ? line.y() : 0.0);
  }
  const int last = lastLaidOutBlock();
  if (last < 0) return 0.0;
  const QTextBlock laidOut = document()->findBlockByNumber(last);
  const double bottom = laidOut.layout()->position().y() + laidOut.layout()->boundingRect().height();
  const int end = EndOf(laidOut);
  return bottom + double(index - end) * bottom / std::max(end, 1);
}

bool MoreTextView::isLaidOut(int index) const { return LaidOut(document()->findBlock(index)); }

bool MoreTextView::layoutComplete() const { return LaidOut(document()->lastBlock()); }

int MoreTextView::characterIndexAtTop() const {
  return document()->documentLayout()->hitTest(
      QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::FuzzyHit);
}

void MoreTextView::scrollToShowCharacterRange(int location, int length, int offset) {
  requestRange({location, length, offset, false});
}

void MoreTextView::showCharacterRange(int location, int length, int offset) {
  requestRange({location, length, offset, true});
}

void MoreTextView::requestRange(const Pending& pending) {
  mPending = pending;
  const int last = lastLaidOutBlock();
  const int laidOutEnd = last < 0 ? 0 : EndOf(document()->findBlockByNumber(last));
  if (isLaidOut(pending.location) || pending.location - laidOutEnd <= kNearbyCharacters) {
    showNow(pending);
    return;
  }
  // Far below: towards its estimated place now, to the range itself once laid out.
  verticalScrollBar()->setValue(int(documentYForCharacterAtIndex(pending.location)) - pending.offset);
  mCatchUp.start();
}

void MoreTextView::layOutTowardsPending() {
  if (mPending.location < 0) return;
  QElapsedTimer slice;
  slice.start();
  bool stuck = false;
  while (!stuck && !isLaidOut(mPending.location) && slice.elapsed() < kLayoutSliceMs / 2) {
    const int last = lastLaidOutBlock();
    const int from = last < 0 ? 0 : EndOf(document()->findBlockByNumber(last));
    const QTextBlock target = document()->findBlock(std::min(mPending.location, from + mCatchUpStep));
    QElapsedTimer step;
    step.start();
    document()->documentLayout()->blockBoundingRect(target);  // lays out down to the target
    // Steps of about a tenth of the slice, whatever the text costs to lay out.
    const qint64 ms = step.elapsed();
    if (ms < kLayoutSliceMs / 10) mCatchUpStep = std::min(mCatchUpStep * 2, 1 << 22);
    else if (ms > kLayoutSliceMs / 4) mCatchUpStep = std::max(mCatchUpStep / 2, 1024);
    if (lastLaidOutBlock() == last) {
      // The layout takes the blocks a colouring left without lines for laid out; without a page
      // size there is no layout at all: then the range is shown as it is.
      stuck = !mHighlights->layOutRest() && lastLaidOutBlock() == last;
    }
  }
  if (stuck || isLaidOut(mPending.location)) {
    showNow(mPending);
    return;
  }
  verticalScrollBar()->setValue(int(documentYForCharacterAtIndex(mPending.location)) - mPending.offset);
  mCatchUp.start();
}

void MoreTextView::showNow(Pending pending) {
  mPending = {};
  mCatchUp.stop();
  // A laid-out block gives its geometry; asking the layout would also lay out what it has
  // been told of since.
  bool exact = false;
  const double y = documentYForCharacterAtIndex(pending.location, &exact);
  verticalScrollBar()->setValue(int(exact ? y : pointForCharacterAtIndex(pending.location).y()) - pending.offset);
  if (pending.select) {
    QTextCursor cursor(document());
    cursor.setPosition(pending.location);
    cursor.setPosition(pending.location + pending.length, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
  }
  emit characterRangeShown(pending.location);
}

void MoreTextView::holdLazyLayout(bool hold) {
  if (hold == (mLayoutHold != nullptr)) return;
  if (hold) {
    mLayoutHold = new TimerHold(this);
    document()->documentLayout()->installEventFilter(mLayoutHold);
  } else {
    delete mLayoutHold;  // leaves the layout's filters
    mLayoutHold = nullptr;
  }
}

void MoreTextView::addHighlights(const QList<TextHighlights::Range>& ranges) {
  const int top = readingPosition();
  keepReadingPosition(mHighlights->add(ranges), top);
}

void MoreTextView::clearHighlights() {
  const int top = readingPosition();
  keepReadingPosition(mHighlights->clear(), top);
}

void MoreTextView::completeLayout() {
  const int top = readingPosition();
  keepReadingPosition(mHighlights->layOutRest(), top);
}

int MoreTextView::readingPosition() const {
  // At the top there is nothing to come back to (and the hit test is not free).
  return verticalScrollBar()->value() > 0 ? characterIndexAtTop() : 0;
}

void MoreTextView::keepReadingPosition(bool relaidOut, int top) {
  if (relaidOut && !showingPending() && top > 0) requestRange({top, 0, 0, false});
}

void MoreTextView::printDocument() {
  std::unique_ptr<QPrinter> printer(PreviewPrinting::choosePrinter(this));
  if (printer) printTo(printer.get());
}

void MoreTextView::printTo(QPrinter* printer) const { PreviewPrinting::printText(document(), printer); }


