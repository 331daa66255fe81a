/*
 * Paints one picture centred in the widget, shrunk to fit but not enlarged.
 */
#include "preview/ImagePreviewView.h"

#include <QCoreApplication>
#include <QPainter>

ImagePreviewView::ImagePreviewView(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QCoreApplication::translate("PreviewController", "Image Preview"));
}

void ImagePreviewView::setImage(const QImage& image) {
  mImage = image;
  update();
}

QRect ImagePreviewView::imageRect() const {
  if (mImage.isNull()) return {};
  // Size in logical units: 400 pixels at a device pixel ratio of 2 take up 200.
  const QSizeF own = QSizeF(mImage.size()) / mImage.devicePixelRatio();
  // Leaves 8 units free on each side. In a tiny widget this can go negative, hence the 1 x 1
  // minimum when scaling.
  const QSizeF room = QSizeF(rect().size()) - QSizeF(16, 16);
  const QSizeF shown = own.width() > room.width() || own.height() > room.height()
                           ? own.scaled(room.expandedTo(QSizeF(1, 1)), Qt::KeepAspectRatio)
                           : own;
  QRect target(QPoint(), shown.toSize());
  target.moveCenter(rect().center());
  return target;
}

void ImagePreviewView::paintEvent(QPaintEvent*) {
  if (mImage.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(imageRect(), mImage);
}
