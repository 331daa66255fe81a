// CascadeView: the stack of the categories sidebar's sections, laid out top to bottom from
// y = -1, each one point wider than the stack on both sides (so the sections' outer borders
// hide), every change of place or height eased over the animation duration (0: at once,
// before the call returns). The stack's own height is the sum of the wanted heights minus 1.
// The stack owns the views it holds; a view taken out goes to the caller. Main thread only.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <vector>

class CascadeView : public QWidget {
  Q_OBJECT
public:
  explicit CascadeView(QWidget* parent = nullptr);

  // The view's current height is its wanted height; it is inserted before min(index, count).
  void addView(QWidget* view, int beforeIndex);
  // The view taken out (the caller owns it), null for an index past the end.
  QWidget* removeViewAtIndex(int index);
  void moveViewFromIndex(int from, int beforeIndex);
  void resizeView(QWidget* view, double height);
  void resizeViewAtIndex(int index, double height);
  // The next animations' duration in seconds; a duration of 0 or less set while an
  // animation runs applies once it has finished.
  void setAnimationDuration(double seconds);
  double animationDuration() const { return mNextAnimationDuration; }
  // Lays the views out (starting transitions).
  void adjust();
  // One animation step.
  void timerStep();

  int count() const { return int(mSubviews.size()); }
  QWidget* viewAt(int index) const;
  int indexOfView(const QWidget* view) const;
  bool animating() const { return mTimer.isActive(); }
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  struct SubviewItem {
    QWidget* view = nullptr;
    bool placed = false;
    double height = 0;
    double startY = 0, startHeight = 0;
    double startTime = 0;  // 0: no transition running
    double endY = 0, endHeight = 0;
    double endTime = 0;
  };
  double now() const;

  std::vector<SubviewItem> mSubviews;
  QTimer mTimer;
  QElapsedTimer mClock;
  double mCurrentAnimationDuration = 0;
  double mNextAnimationDuration = 0;
};
