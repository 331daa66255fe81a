// ThumbnailPopoverTracker: the hover popover of a result view. Once the mouse has rested
// 0.1 s on a row of the view (in the active window), a popover beside the row shows the
// thumbnail of the row's file; while it shows, it follows the mouse from row to row at once
// and stays with the row under the mouse as the view scrolls. A click on a row hides it
// until the mouse rests on another row or leaves the view and comes back; leaving the view
// hides it; the application's "ShowThumbnailPopover" setting off keeps it hidden. Rows
// whose path is not known yet show an empty popover. Owned by its view; main thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QAbstractItemView;
class QWidget;
class PopoverThumbnailController;

class ThumbnailPopoverTracker : public QObject {
  Q_OBJECT
public:
  // The delay of rest before a hidden popover shows.
  static constexpr int kRestDelayMs = 100;

  explicit ThumbnailPopoverTracker(QAbstractItemView* view);
  ~ThumbnailPopoverTracker() override;

  // Decides from the mouse whether the popover shows and for which row (the view's data
  // changed or scrolled, the mouse moved or rested).
  void trackPopover();

  bool popoverVisible() const { return mPopoverVisible; }
  // The mouse moved over a hidden popover's rows: it shows once the mouse rests.
  bool restPending() const { return mRestTimer.isActive(); }
  int popoverRow() const { return mPopoverRow; }
  // The popover window while it exists (null when hidden) and its content.
  QWidget* popover() const { return mPopover; }
  PopoverThumbnailController* controller() const { return mController; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  int rowUnderMouse() const;
  void createPopover();
  void closePopover();
  void placePopover();
  void popoverChanged();
  bool popoverAllowed() const;

  QAbstractItemView* mView;
  QTimer mRestTimer;
  QPoint mMouse;  // the last mouse position in the viewport
  bool mInTrackingArea = false;
  bool mPopoverVisible = false;
  int mTemporarilyHideForRow = -1;
  int mPopoverRow = -1;
  QPointer<QWidget> mPopover;
  PopoverThumbnailController* mController = nullptr;
};
