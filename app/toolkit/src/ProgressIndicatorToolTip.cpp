/*
 * A progress bar that can turn into a round abort button. The range carries the mode: 0 to 0 is
 * Qt's busy display, 0 to 1000 counts tenths of a percent. Mouse events keep the hovering and
 * clicking flags up to date, and paintEvent chooses between bar and button and picks the button's
 * shade from them.
 */
#include "toolkit/ProgressIndicatorToolTip.h"

#include <QMouseEvent>
#include <QPainter>

ProgressIndicatorToolTip::ProgressIndicatorToolTip(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setRange(0, 0);
  hide();
}

void ProgressIndicatorToolTip::setIndeterminate(bool indeterminate) {
  mIndeterminate = indeterminate;
  if (indeterminate) setRange(0, 0);
  else setRange(0, 1000);
}

void ProgressIndicatorToolTip::startAnimation() {
  show();
  mAnimating = true;
  // stopAnimation leaves the range at 0 to 1, so the busy range has to be set again.
  if (mIndeterminate) setRange(0, 0);
  setToolTip(mToolTip);
}

void ProgressIndicatorToolTip::stopAnimation() {
  mAnimating = false;
  setToolTip(QString());
  if (mIndeterminate) setRange(0, 1);  // a stopped indeterminate bar does not move
  hide();
}

void ProgressIndicatorToolTip::setDoubleValue(double percent) {
  // Values outside 0 to 100 are clamped and the rest is cut to tenths: 33.37 gives 333. An
  // indeterminate bar ignores the number but is still shown.
  if (!mIndeterminate) setValue(int(std::clamp(percent, 0.0, 100.0) * 10));
  show();
}

// A determinate bar counts as visible even when it is not animating; an indeterminate one only
// between start and stop.
bool ProgressIndicatorToolTip::isIndicatorVisible() const { return mAnimating || !mIndeterminate; }

void ProgressIndicatorToolTip::setAbortable(bool abortable) {
  if (abortable == mAbortable) return;
  mAbortable = abortable;
  setAttribute(Qt::WA_Hover, abortable);
  // Neither flag may outlive the abortable state, or the button could appear pressed when it is
  // switched on again.
  if (!abortable) mClicking = mHovering = false;
  update();
}

void ProgressIndicatorToolTip::enterEvent(QEnterEvent* event) {
  mHovering = true;
  if (mAbortable && isIndicatorVisible()) update();
  QProgressBar::enterEvent(event);
}

void ProgressIndicatorToolTip::leaveEvent(QEvent* event) {
  mHovering = false;
  if (mAbortable && isIndicatorVisible()) update();
  QProgressBar::leaveEvent(event);
}

void ProgressIndicatorToolTip::mousePressEvent(QMouseEvent* event) {
  QProgressBar::mousePressEvent(event);
  if (mAbortable && isIndicatorVisible()) {
    mHovering = true;
    mClicking = true;
    update();
  }
}

// Letting go outside the widget cancels the click. The pressed state is cleared before the signal,
// so receivers already find it reset.
void ProgressIndicatorToolTip::mouseReleaseEvent(QMouseEvent* event) {
  QProgressBar::mouseReleaseEvent(event);
  if (!mAbortable || !isIndicatorVisible()) return;
  mClicking = false;
  if (rect().contains(event->position().toPoint())) Q_EMIT abortRequested();
  update();
}

void ProgressIndicatorToolTip::paintEvent(QPaintEvent* event) {
  if (!showsAbortImage()) {
    QProgressBar::paintEvent(event);
    return;
  }
  // The abort image: a round button with a cross, darker while pressed.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Leaves one pixel free around the circle. A bar of 100 by 20 gives a side of 18 at (41, 1), a
  // pen 2.25 wide and an inset of 5.4 for the cross.
  const int side = std::min(width(), height()) - 2;
  const QRectF circle(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
  painter.setPen(Qt::NoPen);
  painter.setBrush(mClicking ? QColor(90, 90, 90) : QColor(150, 150, 150));
  painter.drawEllipse(circle);
  painter.setPen(QPen(Qt::white, std::max(1.5, side / 8.0), Qt::SolidLine, Qt::RoundCap));
  const qreal inset = side * 0.3;
  const QRectF cross = circle.adjusted(inset, inset, -inset, -inset);
  painter.drawLine(cross.topLeft(), cross.bottomRight());
  painter.drawLine(cross.topRight(), cross.bottomLeft());
}
