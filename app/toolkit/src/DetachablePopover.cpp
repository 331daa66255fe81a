/*
 * Shows a borrowed view in a small frameless window beside an anchor, which the user can drag off
 * into a window that stays open. popover() first closes an earlier popover of the same view, then
 * builds, places and shows the new one. A list of weak pointers lets one application-wide event
 * filter find the open popovers and close them on a press elsewhere. When an undetached popover is
 * hidden it gives the view back before its frame is deleted.
 */
#include "toolkit/DetachablePopover.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The pointers turn null when a popover is deleted, so the list owns nothing; popover() drops the
// null entries.
QList<QPointer<DetachablePopover>>& PopoversWeakReferences() {
  static QList<QPointer<DetachablePopover>> sPopoversWeakReferences;
  return sPopoversWeakReferences;
}
constexpr int kGap = 4;
}  // namespace

// Closes the open (not detached) popovers on a press outside them: their transient rule.
class PopoverOutsideClick : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
    QWidget* target = static_cast<QWidget*>(watched)->window();
    for (DetachablePopover* p : DetachablePopover::openPopovers())
      if (p != target && !p->isDetached()) p->close();
    return false;
  }
};

DetachablePopover::DetachablePopover(QWidget* view)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), mView(view) {
  // The static initializer runs for the first popover only, so the filter is installed once for
  // the whole application.
  static PopoverOutsideClick* sWatcher = [] {
    auto* watcher = new PopoverOutsideClick;
    qApp->installEventFilter(watcher);
    return watcher;
  }();
  Q_UNUSED(sWatcher);
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(view);
  // releaseView() hides the view explicitly, so a view used before must be shown again.
  view->show();
}

QList<DetachablePopover*> DetachablePopover::openPopovers() {
  QList<DetachablePopover*> open;
  for (const auto& p : PopoversWeakReferences())
    if (p && p->isVisible()) open << p.data();
  return open;
}

DetachablePopover* DetachablePopover::popover(QWidget* view, QWidget* anchor, Edge edge) {
  auto& list = PopoversWeakReferences();
  list.removeIf([](const QPointer<DetachablePopover>& p) { return p.isNull(); });
  for (const auto& p : QList<QPointer<DetachablePopover>>(list))
    if (p && p->mView == view) p->close();  // the same view shown elsewhere goes first
  auto* popover = new DetachablePopover(view);
  list.append(popover);
  popover->adjustSize();
  const QSize size = popover->sizeHint();
  QRect a = anchor ? QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()) : QRect();
  QPoint origin;
  switch (edge) {
    case LeftEdge: origin = QPoint(a.left() - kGap - size.width(), a.center().y() - size.height() / 2); break;
    // QRect::right() is left + width - 1, hence the + 1: an anchor at 100 with width 50 ends at
    // 149, and the popover starts at 154.
    case RightEdge: origin = QPoint(a.right() + 1 + kGap, a.center().y() - size.height() / 2); break;
    case TopEdge: origin = QPoint(a.center().x() - size.width() / 2, a.top() - kGap - size.height()); break;
    case BottomEdge: origin = QPoint(a.center().x() - size.width() / 2, a.bottom() + 1 + kGap); break;
  }
  if (QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen()) {
    const QRect visible = screen->availableGeometry();
    // The inner std::max keeps the upper bound from falling below the lower one, as std::clamp
    // requires; a popover wider than the screen starts at its left edge.
    origin.setX(std::clamp(origin.x(), visible.left(), std::max(visible.left(), visible.right() + 1 - size.width())));
    origin.setY(std::clamp(origin.y(), visible.top(), std::max(visible.top(), visible.bottom() + 1 - size.height())));
  }
  popover->move(origin);
  popover->resize(size);
  popover->show();
  return popover;
}

void DetachablePopover::releaseView() {
  if (!mView) return;
  if (auto* l = layout()) l->removeWidget(mView);
  mView->hide();
  // Without a parent the view is no longer deleted along with the frame.
  mView->setParent(nullptr);
  mView = nullptr;
}

void DetachablePopover::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  if (!mDetached) {
    releaseView();
    close();
  }
}

void DetachablePopover::mousePressEvent(QMouseEvent* event) {
  mPressOffset = event->position().toPoint();
  QFrame::mousePressEvent(event);
}

void DetachablePopover::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint global = event->globalPosition().toPoint();
  // The distance is horizontal plus vertical: 8 across and 5 down detaches, 6 and 6 does not.
  if (!mDetached && (event->position().toPoint() - mPressOffset).manhattanLength() > 12) {
    // Detaching: the popover becomes a small window of its own that stays open.
    mDetached = true;
    // Changing the window flags hides the window, so its position is kept and set again. mDetached
    // must already be true by then, or hideEvent() would release the view and close.
    const QPoint where = pos();
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    move(where);
    show();
  }
  if (mDetached) move(global - mPressOffset);
}
