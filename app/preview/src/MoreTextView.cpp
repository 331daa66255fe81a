#include "preview/MoreTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

MoreTextView::MoreTextView(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setAccessibleName(tr("Preview"));
  setUndoRedoEnabled(false);
  // Read-only, yet the keyboard moves through the text and selects it for copying.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  mFixedWidthFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mVariableWidthFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  document()->setDefaultFont(mFixedWidthFont);
}

void MoreTextView::setPlainText(const QString& text, WidthFont widthFont) {
  mWidthFont = widthFont;
  document()->setDefaultFont(widthFont == WidthFont::PlainText ? mFixedWidthFont : mVariableWidthFont);
  QTextEdit::setPlainText(text);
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

int MoreTextView::characterIndexAtTop() const {
  return document()->documentLayout()->hitTest(
      QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::FuzzyHit);
}

void MoreTextView::scrollToShowCharacterRange(int location, int length, int offset) {
  const QPointF point = pointForCharacterAtIndex(location);
  verticalScrollBar()->setValue(int(point.y()) - offset);
  Q_UNUSED(length);
}
