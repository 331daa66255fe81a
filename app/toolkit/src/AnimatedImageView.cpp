/*
 * Shows a list of pixmaps in turn, driven by a timer that runs only while the pictures can be
 * seen. Changes of images, visibility, window state and application state all lead to updateTimer,
 * which decides whether the timer should run. animationTimer shows the current picture and moves
 * the index on.
 */
#include "toolkit/AnimatedImageView.h"

#include <QGuiApplication>
#include <QMouseEvent>

AnimatedImageView::AnimatedImageView(QWidget* parent) : QLabel(parent) {
  connect(&mTimer, &QTimer::timeout, this, &AnimatedImageView::animationTimer);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { updateTimer(); });
}

void AnimatedImageView::setImages(const QList<QPixmap>& images, double delaySeconds) {
  mImages = images;
  mDelay = delaySeconds;
  // updateTimer leaves a running timer alone, so it must be stopped here for a new delay to take
  // effect.
  mTimer.stop();
  if (mImages.size() < 2) animationTimer();
  else updateTimer();
}

void AnimatedImageView::animationTimer() {
  if (mIndex < mImages.size()) setPixmap(mImages[mIndex]);
  else clear();
  // Three images give the indexes 0, 1, 2, 0; with an empty list the index stays at 0.
  if (++mIndex >= mImages.size()) mIndex = 0;
}

void AnimatedImageView::updateTimer() {
  QWidget* w = window();
  const bool visible = w && w->isVisible() && !w->isMinimized() &&
                       QGuiApplication::applicationState() != Qt::ApplicationHidden;
  if (visible && !mInvisible && mImages.size() >= 2 && mDelay > 0) {
    // Starting an active timer again would restart its interval, and frequent window events would
    // hold the next picture back.
    if (!mTimer.isActive()) mTimer.start(int(mDelay * 1000));
  } else {
    mTimer.stop();
  }
}

void AnimatedImageView::setInvisible(bool invisible) {
  if (invisible == mInvisible) return;
  mInvisible = invisible;
  if (invisible) clear();
  else animationTimer();
  updateTimer();
  setVisible(!invisible);
}

void AnimatedImageView::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  // The label may have been moved to another window since it was last shown, so the filter moves
  // along.
  if (window() != mWatchedWindow) {
    if (mWatchedWindow) mWatchedWindow->removeEventFilter(this);
    mWatchedWindow = window();
    if (mWatchedWindow && mWatchedWindow != this) mWatchedWindow->installEventFilter(this);
  }
  updateTimer();
}

bool AnimatedImageView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mWatchedWindow) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        // The filter sees the event before the window does; the queued call checks the state after
        // the window has handled it.
        QMetaObject::invokeMethod(this, &AnimatedImageView::updateTimer, Qt::QueuedConnection);
        break;
      default:
        break;
    }
  }
  return QLabel::eventFilter(watched, event);
}

void AnimatedImageView::mousePressEvent(QMouseEvent* event) {
  if (!mInvisible && event->button() == Qt::LeftButton) Q_EMIT clicked();
}
