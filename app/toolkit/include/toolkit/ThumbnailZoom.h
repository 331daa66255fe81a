// ThumbnailZoom: the thumbnail width of a ThumbnailSheetView and what changes it: the zoom
// slider (attachSlider) and pinches. The width is remembered under "thumbnailsWidth" + the
// sheet's prefix. While a zoom is in progress the first cell in sight keeps its place on
// screen, and the sheet asks for no pictures; the zoom ends a moment after the last change
// (a held slider ends it on release). Owned by its sheet; main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QNativeGestureEvent;
class QSlider;
class QTimer;
class ThumbnailSheetView;

class ThumbnailZoom : public QObject {
  Q_OBJECT
 public:
  // Reads the width stored under the empty prefix.
  explicit ThumbnailZoom(ThumbnailSheetView* sheet);

  // The suffix of the sheet's two user-defaults keys, "thumbnailsWidth" + prefix (90 points
  // by default) and "thumbnailsColumns" + prefix (2); re-reads both.
  void setUserDefaultsPrefix(const QString& prefix);
  QString userDefaultsPrefix() const { return mUserDefaultsPrefix; }
  // The natural size the thumbnail width is measured against (128 by default).
  void setLargestOriginalSize(double size) { mLargestOriginalSize = size; }
  double largestOriginalSize() const { return mLargestOriginalSize; }
  // The zoom slider (not owned): set to the width now, and the width follows it.
  void attachSlider(QSlider* slider);
  // The slider's action: `value` from 0 to 1 gives the width (0 → 32, 0.5 → 147, 1 → 512).
  void zoomThumbnails(double value);
  double getThumbnailsWidth() const { return mThumbnailsWidth; }
  bool isViewIsInZoomingEventLoop() const { return mViewIsInZoomingEventLoop; }
  // Moves the slider to the width (the sheet calls it after each layout).
  void showWidthOnSlider();
  // A pinch on the sheet: begin, magnify, end.
  void pinch(QNativeGestureEvent* gesture);

 private:
  void didZoomThumbnails();
  void saveScrollingOrigin();
  void adjustScrollOriginWhileZooming();
  void storeWidth();

  ThumbnailSheetView* mSheet;
  QPointer<QSlider> mThumbnailSlider;
  QString mUserDefaultsPrefix;
  double mThumbnailsWidth = 90;
  int mFixedColumns = 2;  // of the fixed-columns layout (not used by the fixed-width one)
  double mLargestOriginalSize = 128;
  bool mViewIsInZoomingEventLoop = false;
  double mMagnificationFactor = 1;
  double mBeginMagnificationWidth = 0;
  int mFirstVisibleItemWhileZooming = -1;
  double mFirstVisibleItemWhileZoomingRatio = 0;
  QTimer* mZoomEndTimer = nullptr;
};
