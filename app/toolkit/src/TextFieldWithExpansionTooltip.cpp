/*
 * Keeps the full text apart from the label's own text, which holds the elided form. A new value or
 * a resize elides again from the full text, so widening the label brings back what was cut.
 */
#include "toolkit/TextFieldWithExpansionTooltip.h"

#include <QResizeEvent>

TextFieldWithExpansionTooltip::TextFieldWithExpansionTooltip(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TextFieldWithExpansionTooltip::setStringValue(const QString& text) {
  mFullText = text;
  updateTooltip();
}

// With the Ignored policy, a zero minimum width lets a layout squeeze the label below the width of
// its text.
QSize TextFieldWithExpansionTooltip::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void TextFieldWithExpansionTooltip::updateTooltip() {
  const int room = contentsRect().width();
  const QString shown = fontMetrics().elidedText(mFullText, Qt::ElideRight, std::max(0, room));
  QLabel::setText(shown);
  setToolTip(shown == mFullText ? QString() : mFullText);
}

void TextFieldWithExpansionTooltip::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  updateTooltip();
}
