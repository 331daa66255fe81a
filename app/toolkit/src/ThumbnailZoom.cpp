/*
 * Changes the cell width of a sheet from a slider or a pinch while the cells in view stay in
 * place. Both ways note the first visible cell before the width changes, then lay the sheet out,
 * store the width in the user defaults and scroll back to that cell. They share mThumbnailsWidth,
 * the noted cell and the flag that marks a running zoom. A pinch ends with its own event, whereas
 * a slider zoom ends through a timer that each change restarts.
 */
#include "toolkit/ThumbnailZoom.h"

#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "toolkit/ThumbnailItem.h"
#include "toolkit/ThumbnailRequests.h"
#include "toolkit/ThumbnailSheetLayout.h"
#include "toolkit/ThumbnailSheetView.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr int kSliderSteps = 1000;  // the slider's integer range stands for 0.0-1.0

double StoredNumber(const QString& key, double fallback) {
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  return defaults.objectForKey(key) ? defaults.doubleForKey(key) : fallback;
}
}  // namespace

ThumbnailZoom::ThumbnailZoom(ThumbnailSheetView* sheet) : QObject(sheet), mSheet(sheet) {
  mZoomEndTimer = new QTimer(this);
  mZoomEndTimer->setSingleShot(true);
  connect(mZoomEndTimer, &QTimer::timeout, this, [this] {
    // A slider still held keeps the zoom going; its release ends it.
    if (mThumbnailSlider && mThumbnailSlider->isSliderDown()) return;
    didZoomThumbnails();
  });
  // Loads the width under the plain keys, so there is a usable one before a prefix is set or a
  // slider attached.
  setUserDefaultsPrefix(QString());
}

// The prefix is appended to both keys, so sheets with different prefixes keep separate widths and
// column counts. The values are read again here, but a slider already attached is not moved.
void ThumbnailZoom::setUserDefaultsPrefix(const QString& prefix) {
  mUserDefaultsPrefix = prefix;
  using P = CPropertyList;
  UserDefaults::standardUserDefaults().registerDefaults(
      {{ToStd("thumbnailsWidth" + prefix), P::Real(90.0)}, {ToStd("thumbnailsColumns" + prefix), P::Integer(2)}});
  mThumbnailsWidth = StoredNumber("thumbnailsWidth" + prefix, 90);
  // A stored count of zero or less becomes one column.
  mFixedColumns = std::max(1, int(StoredNumber("thumbnailsColumns" + prefix, 2)));
}

void ThumbnailZoom::attachSlider(QSlider* slider) {
  mThumbnailSlider = slider;
  if (!slider) return;
  slider->setRange(0, kSliderSteps);
  // Set before valueChanged is connected, so attaching a slider does not start a zoom.
  slider->setValue(int(std::lround(ThumbnailSheetLayout::sliderForWidth(mThumbnailsWidth) * kSliderSteps)));
  connect(slider, &QSlider::valueChanged, this, [this](int value) { zoomThumbnails(double(value) / kSliderSteps); });
  connect(slider, &QSlider::sliderReleased, this, [this] { mZoomEndTimer->start(10); });
}

void ThumbnailZoom::showWidthOnSlider() {
  if (!mThumbnailSlider) return;
  // Without the blocker, moving the handle would emit valueChanged and run zoomThumbnails() as if
  // the user had dragged it.
  const QSignalBlocker quiet(mThumbnailSlider);
  mThumbnailSlider->setValue(int(std::lround(ThumbnailSheetLayout::sliderForWidth(mThumbnailsWidth) * kSliderSteps)));
}

void ThumbnailZoom::zoomThumbnails(double value) {
  if (!mViewIsInZoomingEventLoop) {
    mViewIsInZoomingEventLoop = true;
    // Noted once for each zoom, not at each change, so the rounding of the scroll value does not
    // make the sheet drift.
    saveScrollingOrigin();
  }
  // The zoom ends a moment after the last change (a held slider ends it on release).
  mZoomEndTimer->start(10);
  const int width = ThumbnailSheetLayout::widthForSlider(value);
  // Neighbouring slider steps can give the same width. They skip the layout, but have already
  // restarted the timer and so keep the zoom going.
  if (width == int(mThumbnailsWidth)) return;
  mThumbnailsWidth = width;
  storeWidth();
  mSheet->adjustSize();
  adjustScrollOriginWhileZooming();
}

void ThumbnailZoom::storeWidth() {
  UserDefaults::standardUserDefaults().setDouble("thumbnailsWidth" + mUserDefaultsPrefix, mThumbnailsWidth);
}

void ThumbnailZoom::didZoomThumbnails() {
  mViewIsInZoomingEventLoop = false;
  mSheet->viewport()->update();
}

// Notes the first cell in view and how far down it the view begins, as a share of its height. A
// cell at 200, 100 high, with the view at 250 gives 0.5. If it then lies at 300 and is 150 high,
// the view goes to 375. The share is negative when the view begins above the cell.
void ThumbnailZoom::saveScrollingOrigin() {
  const QRect visible = mSheet->requests()->visibleArea();
  const int shown = mSheet->numberOfRows();
  // Stays at this position past the last cell when none is in view;
  // adjustScrollOriginWhileZooming() does nothing if it gets no item for it.
  mFirstVisibleItemWhileZooming = shown;
  for (int position = 0; position < shown; ++position) {
    const QRect cell = mSheet->itemAtPosition(position)->enclosingBounds();
    if (!cell.intersects(visible)) continue;
    mFirstVisibleItemWhileZooming = position;
    mFirstVisibleItemWhileZoomingRatio = cell.height() > 0 ? double(visible.top() - cell.top()) / cell.height() : 0;
    return;
  }
}

// Call this after adjustSize(), because it reads the cell's new bounds. The scroll bar limits the
// value to its own range.
void ThumbnailZoom::adjustScrollOriginWhileZooming() {
  const ThumbnailItem* item = mSheet->itemAtPosition(mFirstVisibleItemWhileZooming);
  if (!item) return;
  const QRect cell = item->enclosingBounds();
  mSheet->verticalScrollBar()->setValue(int(cell.top() + cell.height() * mFirstVisibleItemWhileZoomingRatio));
}

void ThumbnailZoom::pinch(QNativeGestureEvent* gesture) {
  switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
      saveScrollingOrigin();
      mBeginMagnificationWidth = mThumbnailsWidth;
      mMagnificationFactor = 1.0;
      mViewIsInZoomingEventLoop = true;
      break;
    case Qt::ZoomNativeGesture:
      // The factor stops at 0.1 however far the fingers close, and the width is then held at
      // kMinimumWidth or more.
      mMagnificationFactor = std::max(0.1, mMagnificationFactor + gesture->value());
      mThumbnailsWidth = std::max<double>(ThumbnailSheetLayout::kMinimumWidth,
                                          std::trunc(mMagnificationFactor * mBeginMagnificationWidth));
      mSheet->adjustSize();
      storeWidth();
      adjustScrollOriginWhileZooming();
      break;
    case Qt::EndNativeGesture:
      // An end without a zoom running changes nothing.
      if (mViewIsInZoomingEventLoop) {
        mViewIsInZoomingEventLoop = false;
        mSheet->adjustSize();
        mSheet->viewport()->update();
      }
      break;
    default:
      break;
  }
}
