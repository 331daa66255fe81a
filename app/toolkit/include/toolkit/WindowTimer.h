// WindowTimer: a repeating timer whose interval follows the state of one window: the
// foreground delay while the window is visible and active, the background delay while it is
// visible and not active, the hidden delay while it is hidden or minimised (or has gone); a
// negative delay means no timer in that state. A change of state to one with the same
// interval leaves the running timer and its phase alone. Destroying the object stops the
// timer. Main thread only; the window must outlive the object or be destroyed first (it is
// watched through a QPointer). Each tick emits `fired`.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

class WindowTimer : public QObject {
  Q_OBJECT
public:
  WindowTimer(QWidget* window, double foregroundDelay, double backgroundDelay, double hiddenDelay,
              QObject* parent = nullptr);

  void updateTimer();
  // The interval of the running timer in seconds, or -1 when none runs.
  double currentInterval() const;

Q_SIGNALS:
  void fired();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  double chosenInterval() const;

  QPointer<QWidget> mWindow;
  double mForegroundDelay, mBackgroundDelay, mHiddenDelay;
  QTimer mTimer;
};
