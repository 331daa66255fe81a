/*
 * Shows a thumbnail popover for the row under the mouse in an item view. Event filters on the view
 * and its viewport keep the mouse position and whether it counts as inside; a single-shot timer,
 * scrolling and those events lead to trackPopover(), which decides on visibility and row and then
 * creates, fills or closes the popover. The mouse must rest before a hidden popover opens, while a
 * visible one follows at once. A click suppresses the popover for its row through
 * mTemporarilyHideForRow, where -1 means no row.
 */
#include "search/ThumbnailPopoverTracker.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "search/MatchesModel.h"
#include "search/PopoverThumbnailController.h"
#include "search/PopoverThumbnailView.h"
#include "shell/SearchCenterController.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr int kPopoverMargin = 6;
}

ThumbnailPopoverTracker::ThumbnailPopoverTracker(QAbstractItemView* view) : QObject(view), mView(view) {
  mRestTimer.setSingleShot(true);
  mRestTimer.setInterval(kRestDelayMs);
  connect(&mRestTimer, &QTimer::timeout, this, &ThumbnailPopoverTracker::trackPopover);
  // Without tracking, moves arrive only while a button is held, and the rest timer would not
  // restart as the mouse wanders.
  view->viewport()->setMouseTracking(true);
  view->viewport()->installEventFilter(this);
  // Hide and WindowDeactivate are watched on the view itself, mouse events on its viewport.
  view->installEventFilter(this);
  // Scrolling moves another row under the mouse.
  for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      if (mPopoverVisible) trackPopover();
    });
}

ThumbnailPopoverTracker::~ThumbnailPopoverTracker() { closePopover(); }

bool ThumbnailPopoverTracker::popoverAllowed() const {
  // The running shell's setting wins; the stored default serves when there is no shell.
  if (const SearchCenterController* shell = SearchCenterController::sharedInstance())
    return shell->showThumbnailPopover();
  return UserDefaults::standardUserDefaults().boolForKey("ShowThumbnailPopover");
}

bool ThumbnailPopoverTracker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mView) {
    // The view's window lost the keyboard or the view went away: the mouse counts as gone.
    if (event->type() == QEvent::Hide || event->type() == QEvent::WindowDeactivate) {
      mRestTimer.stop();
      if (mInTrackingArea) {
        mInTrackingArea = false;
        trackPopover();
      }
    }
    // The filter only observes: it returns false on each path, so the view still handles its
    // events.
    return false;
  }
  if (watched != mView->viewport()) return false;
  switch (event->type()) {
    case QEvent::Enter:
      mMouse = static_cast<QEnterEvent*>(event)->position().toPoint();
      // In an inactive window only the position is kept; the first move after activation starts
      // the tracking.
      if (!mView->window()->isActiveWindow()) break;
      // Coming back into the view lifts the suppression left by an earlier click.
      mTemporarilyHideForRow = -1;
      mInTrackingArea = true;
      mRestTimer.start();
      break;
    case QEvent::MouseMove:
      mMouse = static_cast<QMouseEvent*>(event)->position().toPoint();
      if (!mInTrackingArea && mView->window()->isActiveWindow()) {
        mTemporarilyHideForRow = -1;  // the window became active with the mouse inside
        mInTrackingArea = true;
      }
      if (!mInTrackingArea) break;
      if (mPopoverVisible) {
        trackPopover();  // a visible popover follows the mouse without delay
      } else {
        // Each move restarts the single-shot timer, so it fires only after a full delay without
        // movement.
        mRestTimer.start();  // a hidden one waits for the mouse to rest
      }
      break;
    case QEvent::Leave:
      // A pending timer would otherwise fire after the mouse has left.
      mRestTimer.stop();
      if (mInTrackingArea) {
        mInTrackingArea = false;
        trackPopover();
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      mMouse = static_cast<QMouseEvent*>(event)->position().toPoint();
      const int row = rowUnderMouse();
      // A click beside the rows gives -1 and suppresses nothing.
      if (row >= 0) {
        mTemporarilyHideForRow = row;
        trackPopover();
      }
      break;
    }
    default:
      break;
  }
  return false;
}

int ThumbnailPopoverTracker::rowUnderMouse() const {
  // Returns -1 without a model, in a hidden window or where no row lies under the mouse.
  if (!mView->model() || !mView->window()->isVisible()) return -1;
  const QModelIndex index = mView->indexAt(mMouse);
  return index.isValid() ? index.row() : -1;
}

void ThumbnailPopoverTracker::trackPopover() {
  const int previousRow = mPopoverRow;
  const int row = rowUnderMouse();
  if (mInTrackingArea && !mPopoverVisible) {
    // After a click on row 3, resting there again keeps the popover hidden. Resting on row 4 shows
    // it and clears the suppression, so that row 3 can show it again later.
    if (mTemporarilyHideForRow == -1 || mTemporarilyHideForRow != row) {
      mPopoverVisible = true;
      mTemporarilyHideForRow = -1;
    } else {
      mPopoverRow = -1;
    }
  } else if (mInTrackingArea && mPopoverVisible) {
    // The click was on the row now shown: hide until the mouse reaches another row.
    if (mTemporarilyHideForRow == row) {
      mPopoverVisible = false;
      mPopoverRow = -1;
    }
  } else if (mPopoverVisible) {
    // The mouse is no longer inside, so a visible popover goes.
    mPopoverVisible = false;
    mPopoverRow = -1;
  } else if (mTemporarilyHideForRow == row) {
    mPopoverRow = -1;
  }
  if (!popoverAllowed()) mPopoverVisible = false;
  if (mPopoverVisible) {
    // Inside the view but over no row, for example below the last one, there is nothing to show.
    if (row == -1) {
      mPopoverVisible = false;
      mPopoverRow = -1;
    } else if (row != mPopoverRow) {
      mPopoverRow = row;
    }
  }
  // The popover window exists only while it is visible: created here on demand, given up in
  // closePopover().
  if (mPopoverVisible && !mPopover) createPopover();
  if (!mPopoverVisible) {
    closePopover();
    return;
  }
  // Movement within one row neither looks up the path again nor moves the popover.
  if (mPopoverRow != previousRow) {
    // A row whose infos have not come yet has no path: the popover stays empty until the
    // next tracking finds it.
    const auto* matches = qobject_cast<const MatchesModel*>(mView->model());
    mController->setPathname(matches ? matches->pathAt(mPopoverRow) : QString());
    placePopover();
    mPopover->show();
  }
}

void ThumbnailPopoverTracker::createPopover() {
  // A window that never takes the keyboard nor the mouse: the view keeps both.
  mPopover = new QWidget(mView->window(), Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                              Qt::WindowDoesNotAcceptFocus);
  mPopover->setObjectName("thumbnailPopover");
  mPopover->setAccessibleName(QCoreApplication::translate("SearchPanelController", "Thumbnail"));
  mPopover->setAttribute(Qt::WA_ShowWithoutActivating);
  mPopover->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(mPopover);
  layout->setContentsMargins(kPopoverMargin, kPopoverMargin, kPopoverMargin, kPopoverMargin);
  // The layout keeps the window at its size hint, so it follows the thumbnail's size.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  mController = new PopoverThumbnailController(mPopover);
  layout->addWidget(mController->view());
  connect(mController, &PopoverThumbnailController::popoverChanged, this, &ThumbnailPopoverTracker::popoverChanged);
}

void ThumbnailPopoverTracker::closePopover() {
  if (!mPopover) return;
  // The controller goes with the popover; a late thumbnail finds no one to tell.
  disconnect(mController, nullptr, this, nullptr);
  mController = nullptr;
  mPopover->hide();
  mPopover->deleteLater();
  // Cleared at once although the deletion is deferred, so popoverChanged() and placePopover()
  // return early and the next showing builds a new window.
  mPopover = nullptr;
}

void ThumbnailPopoverTracker::popoverChanged() {
  if (!mPopover) return;
  // The content's size changed, and the position depends on it through centring and the screen
  // limits.
  mPopover->adjustSize();
  placePopover();
}

void ThumbnailPopoverTracker::placePopover() {
  if (!mPopover || mPopoverRow < 0 || !mView->model()) return;
  mPopover->adjustSize();
  QWidget* viewport = mView->viewport();
  const QRect visible(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
  const QModelIndex index = mView->model()->index(mPopoverRow, 0);
  QRect rowRect = mView->visualRect(index);
  // Widened from the first column's cell to the whole viewport, so that a popover to the right
  // lands beside the view and not over its other columns.
  rowRect = QRect(viewport->mapToGlobal(QPoint(0, rowRect.top())), QSize(viewport->width(), rowRect.height()));
  const QSize size = mPopover->size();
  QPoint at;
  if (visible.height() > visible.width()) {
    // A tall view: to the right of the row, centred on it.
    at = QPoint(rowRect.right() + 1, rowRect.center().y() - size.height() / 2);
  } else {
    // A wide one: below its visible part, across from the mouse.
    at = QPoint(viewport->mapToGlobal(mMouse).x() - size.width() / 2, visible.bottom() + 1);
  }
  // Keeps the popover on the view's screen. The inner max guards std::clamp, which needs its upper
  // limit not below the lower: on a screen from 0 to 1919, a width of 2000 would give -81, and max
  // makes it 0.
  if (const QScreen* screen = mView->screen()) {
    const QRect screenArea = screen->availableGeometry();
    at.setX(std::clamp(at.x(), screenArea.left(), std::max(screenArea.left(), screenArea.right() - size.width())));
    at.setY(std::clamp(at.y(), screenArea.top(), std::max(screenArea.top(), screenArea.bottom() - size.height())));
  }
  mPopover->move(at);
}
