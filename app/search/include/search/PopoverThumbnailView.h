// PopoverThumbnailView: one thumbnail, drawn scaled into the whole view over the window's
// background. Given an image, the view takes the image's aspect ratio with its longer side
// kThumbnailSide points (a content-type icon keeps its own size); without one it is 0 by 0.
// Main thread only.
#pragma once

#include <QImage>
#include <QWidget>

class PopoverThumbnailView : public QWidget {
  Q_OBJECT
public:
  // The side asked of the thumbnail maker and the longer side of the view once an image is in.
  static constexpr int kThumbnailSide = 512;

  explicit PopoverThumbnailView(QWidget* parent = nullptr);

  // Keeps the image and sizes the view to it; a null image empties the view.
  void setQuickLookThumbnail(const QImage& image, bool isIcon = false);
  const QImage& thumbnail() const { return mThumbnail; }
  QSize sizeHint() const override { return size(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage mThumbnail;
};
