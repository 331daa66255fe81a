/*
 * Runs a repeating timer whose pace follows the window: one delay when active, one when visible in
 * the background, one when hidden or minimized. Window events and application state changes lead
 * to updateTimer, which picks the delay again.
 */
#include "toolkit/WindowTimer.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cmath>

WindowTimer::WindowTimer(QWidget* window, double foregroundDelay, double backgroundDelay, double hiddenDelay,
                         QObject* parent)
    : QObject(parent),
      mWindow(window ? window->window() : nullptr),
      mForegroundDelay(foregroundDelay),
      mBackgroundDelay(backgroundDelay),
      mHiddenDelay(hiddenDelay) {
  mTimer.setTimerType(Qt::PreciseTimer);
  connect(&mTimer, &QTimer::timeout, this, &WindowTimer::fired);
  if (mWindow) mWindow->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { updateTimer(); });
  updateTimer();
}

double WindowTimer::chosenInterval() const {
  if (!mWindow || !mWindow->isVisible() || mWindow->isMinimized()) return mHiddenDelay;
  return mWindow->isActiveWindow() ? mForegroundDelay : mBackgroundDelay;
}

double WindowTimer::currentInterval() const { return mTimer.isActive() ? mTimer.interval() / 1000.0 : -1; }

void WindowTimer::updateTimer() {
  const double interval = chosenInterval();
  // A negative delay means no timer in that state; 0.5 gives 500 ms.
  const int ms = interval < 0 ? -1 : int(std::lround(interval * 1000.0));
  // A running timer with the right interval is left alone, so repeated events do not postpone its
  // next firing.
  if (mTimer.isActive() && mTimer.interval() != ms) mTimer.stop();
  if (ms >= 0 && !mTimer.isActive()) mTimer.start(ms);
}

bool WindowTimer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Close:
      // The filter sees the event before the window handles it, so the state is read later, from
      // the event loop.
      QMetaObject::invokeMethod(this, &WindowTimer::updateTimer, Qt::QueuedConnection);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
