// ProgressIndicatorToolTip: a progress bar that is hidden until it is started or given a
// value, shows its tooltip only while it runs, and can offer an abort button: while the
// pointer is over the visible bar it draws the abort image (pressed while the button is
// held) and a release inside emits abortRequested. Main thread only.
#pragma once

#include <QProgressBar>

class ProgressIndicatorToolTip : public QProgressBar {
  Q_OBJECT
public:
  explicit ProgressIndicatorToolTip(QWidget* parent = nullptr);

  // The tooltip shown while the bar runs.
  void setStoredToolTip(const QString& tip) { mToolTip = tip; }
  void setIndeterminate(bool indeterminate);
  bool isIndeterminate() const { return mIndeterminate; }
  void startAnimation();
  void stopAnimation();
  void setDoubleValue(double percent);
  bool isAnimating() const { return mAnimating; }
  // Whether the bar shows: running, or determinate.
  bool isIndicatorVisible() const;
  // A call with the current flag does nothing.
  void setAbortable(bool abortable);
  bool showsAbortImage() const { return mAbortable && mHovering && isIndicatorVisible(); }

Q_SIGNALS:
  // A click released on the abortable bar.
  void abortRequested();

protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QString mToolTip;
  bool mAbortable = false, mHovering = false, mClicking = false, mAnimating = false, mIndeterminate = true;
};
