/*
 * Computes the size hints that let a wrapping label ask for a single line yet accept less.
 */
#include "IndexStatusField.h"

#include <QFontMetrics>
#include <algorithm>

IndexStatusField::IndexStatusField(QWidget* parent) : QLabel(parent) {
  setWordWrap(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QSize IndexStatusField::sizeHint() const {
  const QFontMetrics metrics(font());
  const QMargins m = contentsMargins();
  // Text 80 wide with a margin of 2 asks for 80 + 4 + 1 = 85.
  const int width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + 2 * margin() + 1;
  return QSize(width + m.left() + m.right(), heightForWidth(std::max(width, 1) + m.left() + m.right()));
}

// A minimum width of 0 lets a layout squeeze the label.
QSize IndexStatusField::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }
