/*
 * Lets a window take files and folders dropped on it. install() puts an event filter on the
 * window; the filter accepts drags that carry at least one local path and, on a drop, hands the
 * paths to the shared controller's opening requests. Other drags are left to the window itself.
 */
#include "shell/FolderDrops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "shell/SearchCenterController.h"
#include "shell/OpeningRequests.h"

namespace {
QStringList LocalPaths(const QMimeData* data) {
  // Null data, no URLs and remote URLs alike end in an empty list, which callers read as "not for
  // us".
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}
}  // namespace

void FolderDrops::install(QWidget* window) {
  window->setAcceptDrops(true);
  // The window is the filter's parent, so the filter lives exactly as long as it is needed.
  window->installEventFilter(new FolderDrops(window));
}

bool FolderDrops::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
    // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both types.
    auto* drag = static_cast<QDragMoveEvent*>(event);
    if (LocalPaths(drag->mimeData()).isEmpty()) return false;
    drag->acceptProposedAction();
    return true;
  }
  if (event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = LocalPaths(drop->mimeData());
    if (paths.isEmpty()) return false;
    drop->acceptProposedAction();
    // The question comes after the drop has ended, so that the file manager is not kept
    // waiting while it is up.
    QTimer::singleShot(0, this, [paths] {
      if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->opening().openFiles(paths);
    });
    return true;
  }
  return QObject::eventFilter(watched, event);
}
