// MoreTextView: the read-only text view of the preview (plain text and the indexed text with
// its header lines). It keeps two fonts, a fixed-width one for plain text and a variable-width
// one for rich layouts, maps character indexes to document points for the scroller marks, and
// scrolls a character range into view a little below the top. Its text reaches the
// accessibility tree as any QTextEdit's does. Main thread only.
//
// A long text: the document lays itself out lazily from the top, a step at a time between
// passes of the event loop (held while hits are being coloured, whose batches lay it out down to
// their hits instead). Nothing here lays out much of it at once, except
// pointForCharacterAtIndex, which is exact: a position below the laid-out part is estimated by
// its share of the text, and a range shown far below is reached by laying out in slices of at
// most kLayoutSliceMs.
#pragma once

#include <QElapsedTimer>
#include <QTextEdit>
#include <QTimer>
#include <memory>

#include "preview/TextHighlights.h"

class QPrinter;

class MoreTextView : public QTextEdit {
  Q_OBJECT
public:
  // The width-font preference that later font changes of the view apply to.
  enum class WidthFont { PlainText, VariableWidth };
  // The longest stretch of laying out that showing a range far below may take at once.
  static constexpr int kLayoutSliceMs = 50;
  // A range this close below the laid-out part is laid out to and shown at once.
  static constexpr int kNearbyCharacters = 32 * 1024;

  explicit MoreTextView(QWidget* parent = nullptr);
  ~MoreTextView() override;

  QFont fixedWidthFont() const { return mFixedWidthFont; }
  QFont variableWidthFont() const { return mVariableWidthFont; }

  // Shows `text` in the fixed-width font.
  void setPlainText(const QString& text, WidthFont widthFont);
  // The view's document is about to be built by a layout (header lines and body).
  void setBuiltText(WidthFont widthFont) { mWidthFont = widthFont; }
  WidthFont widthFont() const { return mWidthFont; }
  bool displaysPlainText() const { return mWidthFont == WidthFont::PlainText; }
  // The document got a new text: its colours went with it, a range waiting to be shown is
  // forgotten.
  void textReplaced();

  // The point of the character at `index` in document coordinates (y from the document's
  // top). Lays the document out down to it.
  QPointF pointForCharacterAtIndex(int index) const;
  // The y of the character at `index` in document points, laying nothing out: from its
  // block's geometry when that is laid out (`*exact` true), else placed by its share of the
  // text below the laid-out part, at the laid-out part's points per character.
  double documentYForCharacterAtIndex(int index, bool* exact = nullptr) const;
  // Whether the block holding `index` is laid out; whether every block is.
  bool isLaidOut(int index) const;
  bool layoutComplete() const;
  // The index of the character at the top left of the visible part.
  int characterIndexAtTop() const;
  // Scrolls so that the range starts `offset` points below the top of the visible part.
  void scrollToShowCharacterRange(int location, int length, int offset);
  // Selects the range (the find indicator, what Copy takes) and scrolls as above.
  void showCharacterRange(int location, int length, int offset);
  // Prints the text at the paper's width on a printer the user chooses.
  void printDocument();
  void printTo(QPrinter* printer) const;
  // A range asked for far below the laid-out part and not shown yet.
  bool showingPending() const { return mPending.location >= 0; }

  // Holds the document's own lazy layout between passes of the event loop (what is shown and
  // what is asked for is still laid out): colours given meanwhile wait in the blocks not laid
  // out yet instead of laying laid-out ones out again.
  void holdLazyLayout(bool hold);

  // The hit colours of the current text.
  const TextHighlights& highlights() const { return *mHighlights; }
  // Adds and removes colours (TextHighlights); when that lays the whole text out again, the
  // view comes back to the text it showed at its top.
  void addHighlights(const QList<TextHighlights::Range>& ranges);
  void clearHighlights();
  // The colours are all given: lays out what giving them left without lines.
  void completeLayout();

signals:
  // More of the text is laid out, or its layout was redone (a new width, new colours).
  void layoutAdvanced();
  // A range asked for with scrollToShowCharacterRange / showCharacterRange is in view.
  void characterRangeShown(int location);

private:
  struct Pending {
    int location = -1, length = 0, offset = 0;
    bool select = false;
  };
  void requestRange(const Pending& pending);
  void layOutTowardsPending();
  void showNow(Pending pending);  // a copy: mPending is reset first
  void keepReadingPosition(bool relaidOut, int top);
  int readingPosition() const;
  // The last laid-out block's number (-1: none).
  int lastLaidOutBlock() const;

  QFont mFixedWidthFont, mVariableWidthFont;
  WidthFont mWidthFont = WidthFont::PlainText;
  std::unique_ptr<TextHighlights> mHighlights;
  Pending mPending;
  QObject* mLayoutHold = nullptr;  // the event filter holding the layout's timers, when held
  QTimer mCatchUp;
  int mCatchUpStep = 32 * 1024;  // characters laid out per step towards a pending range
};
