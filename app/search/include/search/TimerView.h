// TimerView: a view that asks its delegate for a refresh on a window-aware schedule: once
// when it is made and each time it moves to another window, then every second while that
// window is the active one, every 15 seconds while it is visible but not active, never while
// it is hidden or minimised. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class WindowTimer;

class TimerView : public QWidget {
  Q_OBJECT
public:
  explicit TimerView(std::function<void()> delegate, QWidget* parent = nullptr);
  ~TimerView() override;

  // Ends the refreshes.
  void stop();
  // An ancestor moved to another window (only the moved widget itself hears of it): when
  // this view's window changed, it refreshes at once and follows the new window.
  void windowMayHaveChanged();
  // The interval of the running schedule in seconds, -1 when none runs.
  double currentInterval() const;

protected:
  bool event(QEvent* event) override;

private:
  void viewDidMoveToWindow();

  std::function<void()> mDelegate;
  std::unique_ptr<WindowTimer> mWindowTimer;
  QPointer<QWidget> mWindow;
  bool mStopped = false;
};
