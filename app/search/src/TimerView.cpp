/*
 * Calls a delegate's refresh() once at construction, then whenever its WindowTimer fires or the
 * view lands in another window. The timer is bound to one window, so a change of window replaces
 * it.
 */
#include "search/TimerView.h"

#include <QEvent>

#include "toolkit/WindowTimer.h"

namespace {
constexpr double kForegroundDelay = 1.0;
constexpr double kBackgroundDelay = 15.0;
constexpr double kHiddenDelay = -1.0;  // no refresh
}  // namespace

TimerView::TimerView(Delegate* delegate, QWidget* parent) : QWidget(parent), mDelegate(delegate) {
  if (mDelegate) mDelegate->refresh();  // the first refresh
  viewDidMoveToWindow();
}

TimerView::~TimerView() { stop(); }

void TimerView::stop() {
  // Nothing here clears this flag: later window changes neither refresh nor create a timer.
  mStopped = true;
  mWindowTimer.reset();
}

double TimerView::currentInterval() const { return mWindowTimer ? mWindowTimer->currentInterval() : -1; }

bool TimerView::event(QEvent* e) {
  const bool handled = QWidget::event(e);
  if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) windowMayHaveChanged();
  return handled;
}

void TimerView::windowMayHaveChanged() {
  // Show events also come without a change of window; those keep the running timer.
  if (window() == mWindow) return;
  if (mDelegate && !mStopped) mDelegate->refresh();
  viewDidMoveToWindow();
}

void TimerView::viewDidMoveToWindow() {
  mWindowTimer.reset();
  mWindow = window();
  if (mStopped) return;
  mWindowTimer = std::make_unique<WindowTimer>(mWindow.data(), kForegroundDelay, kBackgroundDelay, kHiddenDelay);
  connect(mWindowTimer.get(), &WindowTimer::fired, this, [this] {
    if (mDelegate) mDelegate->refresh();
  });
}
