/*
 * A tool window that previews the first of the paths it is given, in a viewer if there is one that
 * takes the file and otherwise as a thumbnail. showItems() loads the content through
 * reloadItems(), then places the window and brings it forward. Thumbnails arrive later in
 * takeThumbnail(), which compares them with mPath.
 */
#include "search/QuickPreviewPanel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "search/PopoverThumbnailView.h"
#include "search/QuickPreviewViewer.h"
#include "toolkit/ThumbnailProvider.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

QuickPreviewPanel::QuickPreviewPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool),
      mName(new QLabel),
      mThumbnail(new PopoverThumbnailView),
      mProvider(new ThumbnailProvider(this)),
      mViewer(QuickPreviewViewer::make(this)) {
  setObjectName("quickPreviewPanel");
  setWindowTitle(Tr("Quick Preview"));
  setAccessibleName(Tr("Quick Preview"));
  mName->setObjectName("quickPreviewName");
  mName->setAlignment(Qt::AlignCenter);
  mName->setTextInteractionFlags(Qt::NoTextInteraction);
  QFont bold = mName->font();
  bold.setBold(true);
  mName->setFont(bold);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 12);
  layout->setSpacing(8);
  layout->addWidget(mName);
  layout->addWidget(mThumbnail, 1, Qt::AlignCenter);
  // make() may give null, so mViewer is tested wherever it is used.
  if (mViewer) {
    layout->addWidget(mViewer->widget(), 1);
    mViewer->widget()->hide();
  }
  setMinimumSize(PopoverThumbnailView::kThumbnailSide + 24, PopoverThumbnailView::kThumbnailSide / 2);
  connect(mProvider, &ThumbnailProvider::thumbnailReady, this, &QuickPreviewPanel::takeThumbnail);
}

void QuickPreviewPanel::showItems(const QStringList& paths) {
  // Loading comes first, so the centring below works with the size a document has been given.
  reloadItems(paths);
  if (!mPlaced && parentWidget()) {
    // The first time over the middle of the search window; then where the user put it. A
    // document shown keeps the room it was given.
    if (!showsViewer()) adjustSize();
    const QRect over = parentWidget()->window()->frameGeometry();
    move(over.center() - QPoint(width() / 2, height() / 2));
    mPlaced = true;
  }
  show();
  raise();
  activateWindow();
}

void QuickPreviewPanel::reloadItems(const QStringList& paths) {
  const QString path = paths.value(0);
  // A repeated path is skipped, but an empty one goes on: mPath starts out empty too, and the
  // panel must still say that nothing is selected.
  if (path == mPath && !path.isEmpty()) return;
  mPath = path;
  mThumbnail->setQuickLookThumbnail(QImage());
  if (path.isEmpty()) {
    mName->setText(Tr("No item selected"));
    return;
  }
  mName->setText(QFileInfo(path).fileName());
  if (mViewer && mViewer->showFile(path)) {
    mThumbnail->hide();
    mViewer->widget()->show();
    // A document wants room: most of the search window's height.
    if (parentWidget()) {
      const QSize over = parentWidget()->window()->size();
      // This only ever enlarges the panel. A search window of 1000 by 800 asks for min(680, 600) =
      // 600 by 640, and a panel already larger keeps its size.
      resize(std::max(width(), std::min(680, over.width() * 3 / 5)), std::max(height(), over.height() * 4 / 5));
    }
    return;
  }
  // The viewer may still be showing from the previous file.
  if (mViewer) mViewer->widget()->hide();
  mThumbnail->show();
  mProvider->requestThumbnail(path, int(PopoverThumbnailView::kThumbnailSide * devicePixelRatioF()));
}

// isVisibleTo() ignores whether the panel itself is on screen, which matters because showItems()
// asks before it calls show().
bool QuickPreviewPanel::showsViewer() const { return mViewer && mViewer->widget()->isVisibleTo(this); }

void QuickPreviewPanel::takeThumbnail(const QString& path, const QImage& image, bool isIcon) {
  if (path != mPath) return;  // the selection moved on meanwhile
  QImage shown = image;
  if (!isIcon) shown.setDevicePixelRatio(1.0);
  mThumbnail->setQuickLookThumbnail(shown, isIcon);
  if (!showsViewer()) adjustSize();
  emit thumbnailShown();
}

void QuickPreviewPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
    // The panel holds no list to step through, so it passes on just the direction.
    emit stepRequested(event->key() == Qt::Key_Left ? -1 : +1);
    return;
  }
  QWidget::keyPressEvent(event);
}
