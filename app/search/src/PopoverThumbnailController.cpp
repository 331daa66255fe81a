/*
 * Supplies a popover's view with the thumbnail of one file at a time. setPathname() blanks the
 * view and requests an image, and the reply arrives at setQuickLookThumbnailForPath(), which fills
 * the view and emits popoverChanged.
 */
#include "search/PopoverThumbnailController.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "search/PopoverThumbnailView.h"
#include "toolkit/ThumbnailProvider.h"

namespace {
// The highest pixel ratio of the screens: the thumbnail is sharp on any of them.
double HighestScaleFactor() {
  double highest = 1.0;
  for (const QScreen* screen : QGuiApplication::screens()) highest = std::max(highest, screen->devicePixelRatio());
  return highest;
}
}  // namespace

PopoverThumbnailController::PopoverThumbnailController(QObject* parent)
    : QObject(parent), mView(new PopoverThumbnailView), mProvider(new ThumbnailProvider(this)) {
  connect(mProvider, &ThumbnailProvider::thumbnailReady, this,
          &PopoverThumbnailController::setQuickLookThumbnailForPath);
}

PopoverThumbnailController::~PopoverThumbnailController() {
  // The view is created without a parent, so it is deleted here unless a widget has adopted it and
  // will delete it.
  if (mView && !mView->parent()) delete mView;
}

void PopoverThumbnailController::setPathname(const QString& path) {
  mPathname = path;
  mView->setQuickLookThumbnail(QImage());
  if (path.isEmpty()) return;
  const double scale = HighestScaleFactor();
  mProvider->requestThumbnail(path, int(std::lround(PopoverThumbnailView::kThumbnailSide * scale)));
}

void PopoverThumbnailController::setQuickLookThumbnailForPath(const QString& path, const QImage& image, bool isIcon) {
  // A late reply for an earlier path is dropped, or it would replace the current file's image.
  if (path != mPathname) return;
  QImage shown = image;
  if (!isIcon) shown.setDevicePixelRatio(1.0);  // sized by its aspect ratio, not its pixels
  mView->setQuickLookThumbnail(shown, isIcon);
  emit popoverChanged();
}
