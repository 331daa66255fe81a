#include "toolkit/QuickLookThumbnailItem.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "toolkit/QuickLookThumbnailSheetView.h"
#include "toolkit/TagsManager.h"

namespace {
constexpr double kBadgeSide = 14;
}  // namespace

QuickLookThumbnailItem::QuickLookThumbnailItem(QuickLookThumbnailSheetView* view) : ThumbnailItem(view) {}

QuickLookThumbnailSheetView* QuickLookThumbnailItem::sheet() const {
  return static_cast<QuickLookThumbnailSheetView*>(view());
}

void QuickLookThumbnailItem::dataChanged() {
  const QModelIndex at = index();
  if (!at.isValid()) return;
  const QuickLookThumbnailSheetView::Roles& roles = sheet()->roles();
  const QString path = roles.path >= 0 ? at.data(roles.path).toString() : QString();
  // The label and badges may follow new data; the picture only a new file.
  mLabel = path.isEmpty() ? QString() : at.data(roles.label).toString();
  mBadgeColors = roles.badgeColors >= 0 ? at.data(roles.badgeColors).value<QList<int>>() : QList<int>();
  if (path == mFilename) return;
  clearImageCache();
  mFilename = path;
  mIsFolder = roles.isFolder >= 0 && at.data(roles.isFolder).toBool();
}

QString QuickLookThumbnailItem::label() const { return mLabel; }

void QuickLookThumbnailItem::prepareDraw() {
  if (!imageCache().isNull() || mFilename.isEmpty()) return;
  setImageCache(QuickLookThumbnailSheetView::typeIcon(mFilename, mIsFolder, wantedSide()), true);
}

QRect QuickLookThumbnailItem::imageRectFor(const QImage& image) const {
  const QRect box = imageMaximumBounds();
  if (image.isNull() || image.width() == 0 || image.height() == 0) return box;
  const double s = box.width(), w = image.width(), h = image.height();
  if (genericThumbnail()) {
    // An icon is never blown up past its own size: a small one stays sharp in the middle.
    const double side = std::min(s, std::max(w, h) / std::max(1.0, view() ? view()->devicePixelRatioF() : 1.0));
    const int inset = int(std::trunc((s - side) / 2));
    return QRect(box.x() + inset, box.y() + inset, int(side), int(side));
  }
  if (w > h) {
    const double height = s * h / w;
    return QRect(box.x(), box.y() + int(std::trunc((s - height) / 2)), box.width(), int(std::lround(height)));
  }
  const double width = s * w / h;
  return QRect(box.x() + int(std::trunc((s - width) / 2)), box.y(), int(std::lround(width)), box.height());
}

void QuickLookThumbnailItem::drawAccessory(QPainter& painter) const {
  if (mBadgeColors.isEmpty()) return;
  // At most the last three colours, each half a badge to the right of the one before.
  const QRect label = labelRect();
  const qsizetype first = std::max<qsizetype>(0, mBadgeColors.size() - 3);
  // Just before the name's first line when there is room, so that the badges do not cover it.
  const double badges = kBadgeSide + (mBadgeColors.size() - first - 1) * kBadgeSide / 2;
  const double text =
      view() ? std::min<double>(label.width(), QFontMetrics(view()->font()).horizontalAdvance(mLabel)) : 0;
  double x = std::max(label.x() + 1.0, label.center().x() - text / 2 - 4 - badges);
  for (qsizetype i = first; i < mBadgeColors.size(); ++i, x += kBadgeSide / 2)
    TagsManager::drawColorBadge(&painter, mBadgeColors[i], true, QRectF(x, label.y() + 1, kBadgeSide, kBadgeSide));
}
