/*
 * Maps an integer slider onto a range of doubles and shows a tip with the current value while the
 * mouse button is down. A press opens the tip and starts a 16 ms poll, which rewrites the tip when
 * the value has changed; the release stops the poll and closes the tip. The tip's words come from
 * the delegate, if there is one.
 */
#include "toolkit/TooltipSlider.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

TooltipSlider::TooltipSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
  setRange(0, kSteps);
  mTrackTimer.setInterval(16);
  connect(&mTrackTimer, &QTimer::timeout, this, &TooltipSlider::timer);
  connect(this, &QSlider::actionTriggered, this, [this] {
    // Queued because QSlider emits actionTriggered before the new position reaches value(); a
    // direct emit would report the old number.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT doubleValueChanged(doubleValue()); }, Qt::QueuedConnection);
  });
  mPreviousValue = mMin - 1;
}

TooltipSlider::~TooltipSlider() {
  if (mTooltipWindow) delete mTooltipWindow;
}

void TooltipSlider::setMinValue(double value) { mMin = value; }
void TooltipSlider::setMaxValue(double value) { mMax = value; }

double TooltipSlider::rawValue() const { return mMin + (mMax - mMin) * double(value()) / kSteps; }

void TooltipSlider::setRawValue(double raw) {
  const double span = mMax - mMin;
  // An empty or reversed range gives 0 instead of a division by zero. With a range of 0 to 10, a
  // raw 12 gives 1.2, which the clamp turns into the last step.
  const double fraction = span > 0 ? (raw - mMin) / span : 0;
  setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * kSteps)));
}

qint64 TooltipSlider::integerValue() const { return std::llround(doubleValue()); }

TooltipText TooltipSlider::getTooltip() {
  if (mDelegate) {
    if (auto text = mDelegate->tooltipForDoubleValue(this, doubleValue())) return *text;
    if (auto text = mDelegate->tooltipForIntegerValue(this, integerValue())) return *text;
  }
  return TooltipText(QString(""));
}

void TooltipSlider::mousePressEvent(QMouseEvent* event) {
  showTooltip(getTooltip());
  mTrackTimer.start();
  QSlider::mousePressEvent(event);
}

void TooltipSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  mTrackTimer.stop();
  hideTooltip();
}

void TooltipSlider::timer() {
  const double current = doubleValue();
  if (current == mPreviousValue) return;
  mPreviousValue = current;
  updateTooltip(getTooltip());
}

void TooltipSlider::showTooltip(const TooltipText& tooltip) {
  // The tip sits above the slider, or below it when the tick marks are above.
  const QRect frame = rect();
  const QSize size = TooltipWindow::suggestedSizeForTooltip(tooltip);
  const bool ticksAbove = tickPosition() == QSlider::TicksAbove;
  // The frame is asked for above this point, so the tip's height is added to put it below. For a
  // slider 20 high and a tip 15 high, y is 19 + 1 + 4 + 15 = 39, and the tip's top lands at 24, a
  // gap of 4.
  const QPoint local = ticksAbove ? QPoint(0, frame.bottom() + 1 + 4 + size.height()) : QPoint(0, -4);
  const QRect tip = TooltipWindow::suggestedFrameForTooltip(tooltip, true, mapToGlobal(local));
  if (mTooltipWindow) mTooltipWindow->close();
  mTooltipWindow = TooltipWindow::tipWith(tooltip, tip, true);
}

void TooltipSlider::updateTooltip(const TooltipText& tooltip) {
  if (!mTooltipWindow) return;
  mTooltipWindow->setTooltip(tooltip);
  mTooltipWindow->resize(TooltipWindow::suggestedSizeForTooltip(tooltip));
}

void TooltipSlider::hideTooltip() {
  if (mTooltipWindow) mTooltipWindow->close();
  mTooltipWindow = nullptr;
}
