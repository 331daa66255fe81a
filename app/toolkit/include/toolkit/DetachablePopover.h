// DetachablePopover: shows any widget in a transient popover next to an anchor widget with
// one call (popoverToBottom(view, anchor) and the other edges). At most one popover shows a
// given view: showing it again closes the earlier one. A popover closes when the user
// clicks outside it; dragging it by its body detaches it into a small window of its own
// that stays open. The view is not owned: when the popover goes, the view is taken back
// out of it (hidden, without parent). Main thread only.
#pragma once

#include <QFrame>
#include <QPointer>

class DetachablePopover : public QFrame {
  Q_OBJECT
public:
  // The edges of the anchor, as seen on screen.
  enum Edge { LeftEdge = 0, BottomEdge = 1, RightEdge = 2, TopEdge = 3 };

  // Shows `view` in a new popover at `edge` of `anchor`; answers the popover (it deletes
  // itself when closed).
  static DetachablePopover* popover(QWidget* view, QWidget* anchor, Edge edge);
  static DetachablePopover* popoverToLeft(QWidget* view, QWidget* anchor) { return popover(view, anchor, LeftEdge); }
  static DetachablePopover* popoverToBottom(QWidget* view, QWidget* anchor) { return popover(view, anchor, BottomEdge); }
  static DetachablePopover* popoverToRight(QWidget* view, QWidget* anchor) { return popover(view, anchor, RightEdge); }
  static DetachablePopover* popoverToTop(QWidget* view, QWidget* anchor) { return popover(view, anchor, TopEdge); }

  // The open popovers (closed ones are dropped before each new popover).
  static QList<DetachablePopover*> openPopovers();
  QWidget* contentView() const { return mView; }
  bool popoverShouldDetach() const { return true; }
  bool isDetached() const { return mDetached; }

protected:
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  explicit DetachablePopover(QWidget* view);
  void releaseView();

  QPointer<QWidget> mView;
  QPoint mPressOffset;
  bool mDetached = false;
};
