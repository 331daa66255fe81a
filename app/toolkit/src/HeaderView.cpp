/*
 * Paints a flat background with a one-pixel frame. Colours that were never set, or were set
 * invalid, come from the palette at paint time, so they follow a palette change.
 */
#include "toolkit/HeaderView.h"

#include <QPainter>
#include <QPaintEvent>

HeaderView::HeaderView(QWidget* parent) : QWidget(parent) {}

void HeaderView::setColors(const QColor& background, const QColor& frame) {
  mBackground = background;
  mFrame = frame;
  update();
}

void HeaderView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QColor background = mBackground.isValid() ? mBackground : palette().color(QPalette::Window).darker(104);
  const QColor frame = mFrame.isValid() ? mFrame : palette().color(QPalette::Mid);
  painter.fillRect(event->rect(), background);
  painter.setPen(QPen(frame, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  const QRect b = rect();
  // The bottom line, then the open frame over the left, top and right edges (y grows down).
  painter.drawLine(b.left(), b.bottom(), b.right(), b.bottom());
  // The sides stop one pixel above the bottom line, which is already drawn.
  const QPoint points[] = {{b.left(), b.bottom() - 1}, b.topLeft(), b.topRight(), {b.right(), b.bottom() - 1}};
  painter.drawPolyline(points, 4);
}
