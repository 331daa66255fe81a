// TimerView: a view that asks its delegate (its owner) for a refresh on a window-aware schedule: once
// when it is made and each time it moves to another window, then every second while that
// window is the active one, every 15 seconds while it is visible but not active, never while
// it is hidden or minimised. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class WindowTimer;

class TimerView : public QWidget {
  Q_OBJECT
public:
  // What the view asks for its refreshes; it must outlive the view (the owner that shows it).
  class Delegate {
  public:
    virtual ~Delegate() = default;
    virtual void refresh() = 0;
  };
  explicit TimerView(Delegate* delegate, QWidget* parent = nullptr);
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

  Delegate* mDelegate;
  std::unique_ptr<WindowTimer> mWindowTimer;
  QPointer<QWidget> mWindow;
  bool mStopped = false;
};
