/*
 * Fills itself with one colour, falling back to a dark or white one that follows the palette when
 * no valid colour is set.
 */
#include "search/ColorView.h"

#include <QPaintEvent>
#include <QPainter>

#include "search/SearchTabAppearance.h"

// Qt skips erasing the background, so paintEvent must cover the whole exposed area.
ColorView::ColorView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void ColorView::setColor(const QColor& color) {
  mColor = color;
  update();
}

QColor ColorView::effectiveColor() const {
  if (mColor.isValid()) return mColor;
  return SearchTabAppearance::isDark(palette()) ? QColor(30, 30, 30) : QColor(Qt::white);
}

void ColorView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect() & rect(), effectiveColor());
}
