// AnimatedImageView: an image label that shows its images frame by frame while its window
// is visible and it is not made invisible; the animation pauses while the application or
// the window is hidden or minimised. A click tells the owner. Main thread only.
#pragma once

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

class AnimatedImageView : public QLabel {
  Q_OBJECT
public:
  explicit AnimatedImageView(QWidget* parent = nullptr);

  // Stops the animation; with fewer than two images shows the frame at the current index at
  // once (none when past the end); the index is not reset.
  void setImages(const QList<QPixmap>& images, double delaySeconds);
  void setInvisible(bool invisible);
  bool isInvisible() const { return mInvisible; }
  void updateTimer();
  bool isAnimating() const { return mTimer.isActive(); }
  int frameIndex() const { return mIndex; }
  // Shows the next frame.
  void animationTimer();

Q_SIGNALS:
  void clicked();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  QList<QPixmap> mImages;
  QTimer mTimer;
  double mDelay = 0;
  int mIndex = 0;
  bool mInvisible = false;
  QPointer<QWidget> mWatchedWindow;
};
