// QuickLookThumbnailItem: one file of a QuickLookThumbnailSheetView: its path and name as the
// model gives them, a square 128-point box in which the thumbnail keeps its proportions (the
// type's icon until the thumbnail comes, drawn without the shadow that real thumbnails get),
// a two-line label and the tags' colour badges at the top left of the label. Owned by its
// sheet; main thread only.
#pragma once

#include <QList>

#include "toolkit/ThumbnailItem.h"

class QuickLookThumbnailSheetView;

class QuickLookThumbnailItem : public ThumbnailItem {
public:
  explicit QuickLookThumbnailItem(QuickLookThumbnailSheetView* view);

  // The file's path; empty while the row's data has not arrived.
  const QString& filename() const { return mFilename; }
  bool isFolder() const { return mIsFolder; }
  // Reads the row's data from the model again (the same path keeps the image).
  void dataChanged() override;

  QSizeF originalSize() const override { return QSizeF(128, 128); }
  double labelHeight() const override { return 32.0; }
  QString label() const override;
  QString thumbnailKey() const override { return mFilename; }
  void prepareDraw() override;
  bool shouldDrawShadow() const override { return !genericThumbnail(); }
  void drawAccessory(QPainter& painter) const override;
  QRect imageRectFor(const QImage& image) const override;

private:
  QuickLookThumbnailSheetView* sheet() const;
  QString mFilename;
  bool mIsFolder = false;
  QString mLabel;
  QList<int> mBadgeColors;
};
