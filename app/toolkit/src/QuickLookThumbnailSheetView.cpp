#include "toolkit/QuickLookThumbnailSheetView.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QStyle>
#include <algorithm>

#include "toolkit/QuickLookThumbnailItem.h"
#include "toolkit/ThumbnailCacheBuild.h"
#include "toolkit/ThumbnailRequests.h"
#include "toolkit/ThumbnailSheetInput.h"
#include "toolkit/ThumbnailZoom.h"

QuickLookThumbnailSheetView::QuickLookThumbnailSheetView(QWidget* parent) : ThumbnailSheetView(parent) {
  zoom()->setUserDefaultsPrefix("QuickLook");
  input()->setAllowsMultipleSelection(true);
  input()->setAllowsEmptySelection(true);
  zoom()->setLargestOriginalSize(128.0);
}

ThumbnailItem* QuickLookThumbnailSheetView::createItem(int row) {
  auto* item = new QuickLookThumbnailItem(this);
  item->setRow(row);
  item->dataChanged();
  return item;
}

QImage QuickLookThumbnailSheetView::typeIcon(const QString& path, bool isFolder, int side) {
  static const QMimeDatabase sMimeDatabase;
  // By name alone: no file is opened on the main thread for a placeholder.
  const QMimeType mime = isFolder ? sMimeDatabase.mimeTypeForName("inode/directory")
                                  : sMimeDatabase.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  // One picture per type and size: every cell of that type shares it.
  static QHash<QString, QImage> sIcons;
  const QString key = mime.name() + '/' + QString::number(side);
  const auto known = sIcons.constFind(key);
  if (known != sIcons.cend()) return *known;
  QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
  if (icon.isNull()) icon = QApplication::style()->standardIcon(isFolder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
  const QImage image = icon.pixmap(side, side).toImage();
  sIcons.insert(key, image);
  return image;
}

void QuickLookThumbnailSheetView::drawReallyDirtyRect(QPainter& painter, const QRect& area) {
  // The rows without data in the drawn area or the band around it are asked for once.
  const QRect wanted = area | requests()->prefetchArea();
  int first = -1, last = -1;
  for (int position = 0; position < numberOfRows(); ++position) {
    auto* item = static_cast<QuickLookThumbnailItem*>(itemAtPosition(position));
    if (!item->filename().isEmpty() || !item->rowRect().intersects(wanted)) continue;
    first = first < 0 ? item->row() : std::min(first, item->row());
    last = std::max(last, item->row());
  }
  if (first >= 0) Q_EMIT rowsWanted(first, last);
  ThumbnailSheetView::drawReallyDirtyRect(painter, area);
}

void QuickLookThumbnailSheetView::buildPersistentCache() {
  QStringList paths;
  int side = 0;
  for (int position = 0; position < numberOfRows(); ++position) {
    auto* item = static_cast<QuickLookThumbnailItem*>(itemAtPosition(position));
    if (item->filename().isEmpty()) continue;
    paths.append(item->filename());
    side = std::max(side, item->wantedSide());
  }
  if (paths.isEmpty() || side <= 0) return;
  auto* build = new ThumbnailCacheBuild(paths, side, this);
  build->run();
  // Kept until its last build answers (the window may have been sent to the background).
  if (build->done() >= build->queued())
    build->deleteLater();
  else
    connect(build, &ThumbnailCacheBuild::finished, build, &QObject::deleteLater);
}
