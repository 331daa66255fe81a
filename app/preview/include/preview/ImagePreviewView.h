// ImagePreviewView: the picture of an image file in the preview pane, at its own size or, when
// larger, scaled down to fit the pane (its proportions kept), centred. Its accessible name is
// "Image Preview". Main thread only.
#pragma once

#include <QImage>
#include <QWidget>

class ImagePreviewView : public QWidget {
  Q_OBJECT
public:
  explicit ImagePreviewView(QWidget* parent = nullptr);

  void setImage(const QImage& image);
  const QImage& image() const { return mImage; }
  // Where the picture is drawn in the view.
  QRect imageRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage mImage;
};
