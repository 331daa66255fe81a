/*
 * Judges a saved picture by counting distinct colours. PictureProblem() rules out a missing, empty
 * or unreadable file and passes the image to BlankReason(), where an empty answer means something
 * was drawn; ScreenRegion() supplies the region for whole-screen grabs.
 */
#include "qtestsupport/PictureCheck.h"

#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QWidget>

namespace qtestsupport {

QString BlankReason(const QImage& image, const QRect& region) {
  if (image.isNull()) return QStringLiteral("no picture");
  const QRect area = region.isNull() ? image.rect() : region.intersected(image.rect());
  if (area.isEmpty()) return QStringLiteral("the region checked lies outside the picture");
  // Every pixel counts: a one-pixel line of text is what tells a drawn window from a blank one.
  const QImage part = image.copy(area).convertToFormat(QImage::Format_RGB32);
  QSet<QRgb> colours;
  // Both loops stop at the third colour, so a drawn picture is usually settled early and only a
  // blank one is read to its end.
  for (int y = 0; y < part.height() && colours.size() < kDrawnColours; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
    for (int x = 0; x < part.width() && colours.size() < kDrawnColours; ++x) colours.insert(line[x]);
  }
  if (colours.size() >= kDrawnColours) return {};
  return QStringLiteral("%1 colour(s) in %2x%3 at (%4,%5): nothing drawn")
      .arg(colours.size())
      .arg(area.width())
      .arg(area.height())
      .arg(area.x())
      .arg(area.y());
}

QString PictureProblem(const QString& path, const QRect& region) {
  if (path.isEmpty()) return QStringLiteral("the screenshot was not saved");
  if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) return QStringLiteral("no file");
  const QImage image(path);
  if (image.isNull()) return QStringLiteral("the file is not a readable picture");
  return BlankReason(image, region);
}

QRect ScreenRegion(const QWidget* window) {
  if (!window) return {};
  const QWidget* top = window->window();
  // frameGeometry() is in screen coordinates only for a top-level window; a child's corner has to
  // be mapped there.
  return window == top ? top->frameGeometry() : QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

}  // namespace qtestsupport
