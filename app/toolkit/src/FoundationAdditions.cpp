/*
 * Small Qt helpers: UTC dates shifted by a debug offset, the size of an icon's representations,
 * image saving, hiding a widget and fitting one into a container. The date and container helpers
 * each build on a sibling, so a change to the underlying one reaches both.
 */
#include "toolkit/FoundationAdditions.h"

#include <QImage>
#include <QImageWriter>
#include <QVBoxLayout>
#include <QWidget>

#include "bedrock/CDateTimeServices.h"

QDateTime FoundationAdditions::bedrockDate() { return bedrockDateWithTimeIntervalSinceNow(0); }

QDateTime FoundationAdditions::bedrockDateWithTimeIntervalSinceNow(double seconds) {
  // The offset is in whole seconds and is added before conversion to milliseconds: 1.5 with an
  // offset of 60 gives now plus 61500 ms.
  const qint64 offset = CDateTimeServices::GetDebugTimeOffsetSeconds();
  return QDateTime::currentDateTimeUtc().addMSecs(qint64((seconds + double(offset)) * 1000.0));
}

QSize FoundationAdditions::largestRepresentation(const QIcon& icon) {
  QSize largest(0, 0);
  for (const QSize& size : icon.availableSizes())
    if (size.width() > largest.width() || size.height() > largest.height()) largest = size;
  return largest;
}

bool FoundationAdditions::saveBitmapRepresentation(const QImage& image, const QByteArray& type, const QString& path) {
  QImageWriter writer(path, type);
  return writer.write(image);
}

void FoundationAdditions::setHiddenWithConstraints(QWidget* view, bool hidden) {
  if (!view) return;
  QSizePolicy policy = view->sizePolicy();
  // A hidden widget gives its space back to the layout.
  policy.setRetainSizeWhenHidden(false);
  view->setSizePolicy(policy);
  view->setVisible(!hidden);
}

void FoundationAdditions::addFittedSubview(QWidget* container, QWidget* view, int margin) {
  auto* layout = qobject_cast<QVBoxLayout*>(container->layout());
  if (!layout) {
    layout = new QVBoxLayout(container);
    // The margin applies only when the layout is created here; later calls keep the first one.
    layout->setContentsMargins(margin, margin, margin, margin);
  }
  layout->addWidget(view);
}

QWidget* FoundationAdditions::viewWithFittedSubview(QWidget* view, int margin) {
  auto* container = new QWidget;
  addFittedSubview(container, view, margin);
  return container;
}
