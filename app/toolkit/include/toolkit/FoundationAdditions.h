// Small additions the windows rely on: dates shifted by the debug time offset, weak lists
// that drop released objects, image sizes from the largest representation, saving images,
// and views that hide with the space they took or hold a subview with a margin. Main thread
// only.
#pragma once

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSize>

class QImage;
class QWidget;

class FoundationAdditions {
public:
  // Now, shifted by bedrock's debug time offset (asked anew on each call).
  static QDateTime bedrockDate();
  static QDateTime bedrockDateWithTimeIntervalSinceNow(double seconds);
  static bool isEarlierThanDate(const QDateTime& date, const QDateTime& other) { return date < other; }
  static bool isLaterThanDate(const QDateTime& date, const QDateTime& other) { return date > other; }

  // Removes, in place and keeping the order, the entries whose object is gone.
  template <class T>
  static void removeReleasedWeakReferences(QList<QPointer<T>>& list) {
    list.removeIf([](const QPointer<T>& p) { return p.isNull(); });
  }

  // The first of the icon's sizes that is larger in pixels than every one before it.
  static QSize largestRepresentation(const QIcon& icon);
  // Encodes the image in the file type ("png", "jpg", …) and writes it; false on failure.
  static bool saveBitmapRepresentation(const QImage& image, const QByteArray& type, const QString& path);

  // Hides or shows the view; a layout gives the space of a hidden view to the others.
  static void setHiddenWithConstraints(QWidget* view, bool hidden);
  // A new plain widget that holds `view` with `margin` pixels on every side. Caller owns it.
  static QWidget* viewWithFittedSubview(QWidget* view, int margin);
  static void addFittedSubview(QWidget* container, QWidget* view, int margin);
};
