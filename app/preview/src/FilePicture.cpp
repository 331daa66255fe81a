#include "preview/FilePicture.h"

#include <QImage>

#include "preview/PreviewKinds.h"
#include "preview/PreviewPane.h"
#include "search/PopoverThumbnailView.h"
#include "toolkit/ThumbnailProvider.h"

namespace {
constexpr int kThumbnailSide = 256;  // the freedesktop "large" thumbnail
}  // namespace

FilePicture::FilePicture(PreviewPane* pane, QObject* parent) : QObject(parent), mPane(pane) {}

void FilePicture::show(const QString& path, int32_t kind) {
  if (!mPane) return;
  if (!mThumbnails) {
    mThumbnails = new ThumbnailProvider(this);
    connect(mThumbnails, &ThumbnailProvider::thumbnailReady, this, &FilePicture::pictureReady);
  }
  mPath = path;
  mKind = kind;
  mPane->showPicture(QImage(), false, PreviewKinds::userName(kind));
  const int side = kind == PreviewKinds::PreviewTypeThumbnail ? kThumbnailSide : PopoverThumbnailView::kThumbnailSide;
  mThumbnails->requestThumbnail(path, int(side * mPane->devicePixelRatioF()));
}

void FilePicture::pictureReady(const QString& path, const QImage& image, bool isIcon) {
  // An answer for a file shown before is dropped.
  if (!mPane || mPane->page() != PreviewPane::kPicture || path != mPath) return;
  QImage shown = image;
  if (!isIcon) shown.setDevicePixelRatio(1.0);
  // A thumbnail keeps its own size; the Quick Preview picture is shown large.
  mPane->showPicture(shown, isIcon || mKind == PreviewKinds::PreviewTypeThumbnail, PreviewKinds::userName(mKind));
}
