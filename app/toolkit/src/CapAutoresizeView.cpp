/*
 * Adjusts a widget's width each time its parent is resized, keeping its height. The width of the
 * frame given at creation limits how far it grows while it fits.
 */
#include "toolkit/CapAutoresizeView.h"

#include <QEvent>

CapAutoresizeView::CapAutoresizeView(QWidget* parent, const QRect& frame) : QWidget(parent), mMaxWidth(frame.width()) {
  setGeometry(frame);
  if (parent) parent->installEventFilter(this);
}

void CapAutoresizeView::resizeWithParent() {
  if (!parentWidget()) return;
  const QRect bounds = parentWidget()->rect();
  const QRect frame = geometry();
  // At x 10 and 100 wide, with a maximum of 200, a parent 160 wide lets it grow to 150.
  const int width = frame.x() + frame.width() > bounds.x() + bounds.width()
                        ? bounds.width()
                        : std::min(mMaxWidth, bounds.width() - frame.x());
  resize(width, frame.height());
}

bool CapAutoresizeView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) resizeWithParent();
  return QWidget::eventFilter(watched, event);
}
