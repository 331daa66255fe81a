// ThumbnailItem: one cell of a ThumbnailSheetView: where its image and label go, whether it is
// selected, and the image it draws (a placeholder until its real thumbnail arrives). The base
// item draws what it is given and asks for nothing; a subclass names its picture
// (thumbnailKey), supplies a placeholder (prepareDraw) and may draw badges over the cell
// (drawAccessory). Owned by its sheet, which makes one per row of its model
// (ThumbnailSheetView::createItem); main thread only.
#pragma once

#include <QImage>
#include <QModelIndex>
#include <QRect>
#include <QSizeF>
#include <QString>

class QPainter;
class ThumbnailSheetView;

class ThumbnailItem {
public:
  explicit ThumbnailItem(ThumbnailSheetView* view);
  virtual ~ThumbnailItem();
  ThumbnailItem(const ThumbnailItem&) = delete;
  ThumbnailItem& operator=(const ThumbnailItem&) = delete;

  // --- What a subclass answers (base behaviour in brackets). ---
  // The natural size, scaled by the layout [128 × 128].
  virtual QSizeF originalSize() const;
  // The height of the label area under the image [20].
  virtual double labelHeight() const;
  // The text under the image [the model's display text of the row].
  virtual QString label() const;
  // What a screen reader says of the cell [its label].
  virtual QString accessibleName() const { return label(); }
  // Called before the cell is drawn and before its image is asked for: set a placeholder
  // (setImageCache with generic true) when there is no image yet [nothing].
  virtual void prepareDraw() {}
  // The picture this cell shows, as the sheet's ThumbnailQueue knows it (a file's path by
  // default, a builder's key otherwise); empty: nothing to build [empty].
  virtual QString thumbnailKey() const { return QString(); }
  // Whether the image is drawn with a shadow [false].
  virtual bool shouldDrawShadow() const { return false; }
  // Drawn after the image and before the label, in the sheet's content coordinates
  // (badges, marks) [nothing].
  virtual void drawAccessory(QPainter& painter) const { (void)painter; }
  // Where the image goes in its box once set; the base draws it over the whole box.
  virtual QRect imageRectFor(const QImage& image) const;
  // The model's data of the row changed: the base drops its image (the picture may differ);
  // a subclass keeps it when what it shows is the same.
  virtual void dataChanged() { clearImageCache(); }

  // --- Used by the sheet and the subclasses. ---
  ThumbnailSheetView* view() const { return mView; }
  void setView(ThumbnailSheetView* view);
  // The row of the sheet's model this item shows (its index into all the items).
  int row() const { return mRow; }
  void setRow(int row) { mRow = row; }
  QModelIndex index() const;

  QRect imageBounds() const { return mImageBounds; }
  QRect imageMaximumBounds() const { return mImageMaximumBounds; }
  QRect enclosingBounds() const { return mEnclosingBounds; }
  // A new place from the layout: the image is kept, and marked stale when its new box is
  // larger than the image was made for (a sharper one is built).
  void setImageBounds(const QRect& image, const QRect& enclosing);
  // The selection frame (the image grown by 5 points) and the label's rectangle.
  QRect selectRect() const { return mImageBounds.adjusted(-5, -5, 5, 5); }
  QRect labelRect() const;
  // The selection frame joined with the label: what a click or a scroll into view covers.
  QRect rowRect() const { return selectRect() | labelRect(); }

  bool selected() const { return mSelected; }
  void setSelected(bool selected) { mSelected = selected; }

  // --- The image. ---
  const QImage& imageCache() const { return mImageCache; }
  bool genericThumbnail() const { return mGenericThumbnail; }
  bool imageCacheTemporary() const { return mImageCacheTemporary; }
  // The image drawn from now on; `generic`: a placeholder (an icon, a blank), not a thumbnail.
  void setImageCache(const QImage& image, bool generic = false);
  void clearImageCache();
  // The image stays drawn, but a new one is built.
  void invalidateImageCache() { mImageCacheTemporary = true; }
  // Whether a real, fresh image is held (nothing to build).
  bool hasFreshImage() const { return !mImageCache.isNull() && !mGenericThumbnail && !mImageCacheTemporary; }
  // The pixel side this item's image is asked for, and the one asked last (0: none pending).
  int wantedSide() const;
  int requestedSide() const { return mRequestedSide; }
  void setRequestedSide(int side) { mRequestedSide = side; }

  // Draws the image (if any) into its rectangle, in content coordinates.
  void drawInView(QPainter& painter);

private:
  ThumbnailSheetView* mView;
  int mRow = -1;
  QRect mEnclosingBounds;
  QRect mImageMaximumBounds;
  QRect mImageBounds;
  bool mSelected = false;
  QImage mImageCache;
  int mImageMadeForSide = 0;
  bool mImageCacheTemporary = false;
  bool mGenericThumbnail = false;
  int mRequestedSide = 0;
};
