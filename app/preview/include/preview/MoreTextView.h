// MoreTextView: the read-only text view of the preview (plain text and the indexed text with
// its header lines). It keeps two fonts, a fixed-width one for plain text and a variable-width
// one for rich layouts, maps character indexes to document points for the scroller marks, and
// scrolls a character range into view a little below the top. Its text reaches the
// accessibility tree as any QTextEdit's does. Main thread only.
#pragma once

#include <QTextEdit>

class MoreTextView : public QTextEdit {
  Q_OBJECT
public:
  // The width-font preference that later font changes of the view apply to.
  enum class WidthFont { PlainText, VariableWidth };

  explicit MoreTextView(QWidget* parent = nullptr);

  QFont fixedWidthFont() const { return mFixedWidthFont; }
  QFont variableWidthFont() const { return mVariableWidthFont; }

  // Shows `text` in the fixed-width font.
  void setPlainText(const QString& text, WidthFont widthFont);
  // The view's document is about to be built by a layout (header lines and body).
  void setBuiltText(WidthFont widthFont) { mWidthFont = widthFont; }
  WidthFont widthFont() const { return mWidthFont; }
  bool displaysPlainText() const { return mWidthFont == WidthFont::PlainText; }

  // The point of the character at `index` in document coordinates (y from the document's top).
  QPointF pointForCharacterAtIndex(int index) const;
  // The index of the character at the top left of the visible part.
  int characterIndexAtTop() const;
  // Scrolls so that the range starts `offset` points below the top of the visible part.
  void scrollToShowCharacterRange(int location, int length, int offset);

private:
  QFont mFixedWidthFont, mVariableWidthFont;
  WidthFont mWidthFont = WidthFont::PlainText;
};
