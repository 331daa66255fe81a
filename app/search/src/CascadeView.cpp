/*
 * Stacks child widgets in one column and slides each towards its place when the order or a height
 * changes. The calls that add, remove, move or resize a view edit mSubviews and then run adjust(),
 * which works out the targets and starts the timer; timerStep() moves the widgets and stops the
 * timer once all have arrived. The height stored for a view, not its current geometry, decides the
 * layout, so callers must report a new height.
 */
#include "search/CascadeView.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kFrameMs = 15;  // an animation step per frame
}

CascadeView::CascadeView(QWidget* parent) : QWidget(parent) {
  mClock.start();
  mTimer.setInterval(kFrameMs);
  connect(&mTimer, &QTimer::timeout, this, &CascadeView::timerStep);
  resize(width(), 0);
}

// Starts at 1 so that a start time is never 0, the value that marks an item at rest.
double CascadeView::now() const { return 1.0 + double(mClock.nsecsElapsed()) / 1e9; }

QWidget* CascadeView::viewAt(int index) const {
  return index >= 0 && index < count() ? mSubviews[size_t(index)].view : nullptr;
}

int CascadeView::indexOfView(const QWidget* view) const {
  for (int i = 0; i < count(); ++i)
    if (mSubviews[size_t(i)].view == view) return i;
  return -1;
}

QSize CascadeView::sizeHint() const { return QSize(width(), height()); }

void CascadeView::addView(QWidget* view, int beforeIndex) {
  SubviewItem item;
  item.view = view;
  item.height = view->height();
  view->setParent(this);
  view->setGeometry(-1, 0, width() + 2, 100);
  view->show();
  const int at = std::clamp(beforeIndex, 0, count());
  mSubviews.insert(mSubviews.begin() + at, item);
  adjust();
}

// The caller owns the returned view, which is hidden and has no parent.
QWidget* CascadeView::removeViewAtIndex(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QWidget* view = mSubviews[size_t(index)].view;
  mSubviews.erase(mSubviews.begin() + index);
  view->hide();
  view->setParent(nullptr);
  adjust();
  return view;
}

// beforeIndex counts positions before the removal, so a move down loses one: from 0 before 2 in a,
// b, c gives b, a, c.
void CascadeView::moveViewFromIndex(int from, int beforeIndex) {
  if (from < 0 || from >= count()) return;
  const SubviewItem item = mSubviews[size_t(from)];
  int to = std::min(beforeIndex, count());
  if (from < to) --to;
  mSubviews.erase(mSubviews.begin() + from);
  mSubviews.insert(mSubviews.begin() + std::clamp(to, 0, count()), item);
  item.view->raise();
  adjust();
}

void CascadeView::resizeViewAtIndex(int index, double height) {
  if (index < 0 || index >= count()) return;
  mSubviews[size_t(index)].height = height;
  adjust();
}

void CascadeView::resizeView(QWidget* view, double height) {
  bool found = false;
  for (SubviewItem& item : mSubviews) {
    if (item.view != view) continue;
    item.height = height;
    found = true;
  }
  if (found) adjust();
}

void CascadeView::setAnimationDuration(double seconds) {
  mNextAnimationDuration = seconds;
  // A zero set during a run waits for its end, so an adjust() meanwhile still slides.
  if (!(seconds <= 0 && mTimer.isActive())) mCurrentAnimationDuration = seconds;
}

void CascadeView::adjust() {
  // Tops start at -1: heights 40 and 60 put the views at -1 and 39 and make the stack 99 high.
  double y = -1;
  const double t = now();
  for (SubviewItem& item : mSubviews) {
    const QRect frame = item.view->geometry();
    // A view still on its way differs from its target too and starts anew from where it is now.
    if (!(item.placed && frame.y() == int(y) && frame.height() == int(item.height))) {
      item.startY = item.placed ? frame.y() : y;  // a new view does not slide in
      item.startHeight = frame.height();
      item.endY = y;
      item.endHeight = item.height;
      item.startTime = t;
      item.endTime = t + mCurrentAnimationDuration;
      item.placed = true;
      if (!mTimer.isActive()) mTimer.start();
    }
    y += item.height;
  }
  const int height = int(std::max(0.0, y));
  if (height != this->height()) {
    resize(width(), height);
    setMinimumHeight(height);
    setMaximumHeight(height);
    updateGeometry();
  }
  update();
  // With no duration the end time has already come, so this one step puts the views in place.
  if (mTimer.isActive() && mCurrentAnimationDuration <= 0) timerStep();
}

void CascadeView::timerStep() {
  const double t = now();
  bool running = false;
  for (SubviewItem& item : mSubviews) {
    if (item.startTime == 0) continue;
    double f = 1;
    if (t < item.endTime) {
      const double fraction = (t - item.startTime) / (item.endTime - item.startTime);
      // Eases in and out: a quarter of the time gives about 0.15 of the way, half gives 0.5.
      f = 0.5 - 0.5 * std::cos(M_PI * fraction);
      running = true;
    } else {
      item.startTime = item.endTime = 0;
    }
    const int y = int(item.startY + (item.endY - item.startY) * f);
    const int h = int(item.startHeight + (item.endHeight - item.startHeight) * f);
    const QRect frame = item.view->geometry();
    if (frame.y() != y || frame.height() != h) {
      item.view->setGeometry(-1, y, width() + 2, h);
      update();
    }
  }
  if (!running) {
    mTimer.stop();
    mCurrentAnimationDuration = mNextAnimationDuration;
  }
}

void CascadeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->size().width() == event->oldSize().width()) return;
  for (SubviewItem& item : mSubviews) {
    QRect frame = item.view->geometry();
    frame.setWidth(width() + 2);
    item.view->setGeometry(frame);
  }
}
