// ThumbnailSheetInput: what the keys, the mouse and pinches do to a ThumbnailSheetView. The
// arrows move the selection by a cell or a line of cells, Home and End scroll to the ends; a
// click selects (Ctrl toggles and Shift extends when the sheet allows more than one row; a
// click beside the cells clears the selection when it may be empty); a drag carries the rows'
// mime data; a double click emits the sheet's doubleClicked; a right click opens the sheet's
// contextual menu; a pinch zooms. It watches the sheet and its viewport (an event filter):
// what it does not handle goes on to the sheet. Owned by its sheet; main thread only.
#pragma once

#include <QObject>
#include <QPoint>

class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class ThumbnailSheetView;

class ThumbnailSheetInput : public QObject {
  Q_OBJECT
 public:
  explicit ThumbnailSheetInput(ThumbnailSheetView* sheet);

  void setAllowsMultipleSelection(bool allows) { mAllowsMultipleSelection = allows; }
  bool allowsMultipleSelection() const { return mAllowsMultipleSelection; }
  void setAllowsEmptySelection(bool allows) { mAllowsEmptySelection = allows; }
  bool allowsEmptySelection() const { return mAllowsEmptySelection; }
  // The menu a right click on a cell opens (not owned; none by default: no menu). A right
  // click on an unselected cell shows the menu for it alone; the selection comes back after.
  void setContextualMenu(QMenu* menu) { mContextualMenu = menu; }
  QMenu* contextualMenu() const { return mContextualMenu; }
  // The model row a Shift-click extends the selection from (-1: none); the sheet sets it.
  void setAnchorRow(int row) { mAnchorRow = row; }
  int anchorRow() const { return mAnchorRow; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool keyPress(QKeyEvent* event);
  void mousePress(QMouseEvent* event);
  void mouseRelease(QMouseEvent* event);
  void mouseMove(QMouseEvent* event);
  void mouseDoubleClick(QMouseEvent* event);
  bool contextMenu(QContextMenuEvent* event);
  void dragRows(int position);

  ThumbnailSheetView* mSheet;
  bool mAllowsMultipleSelection = false;
  bool mAllowsEmptySelection = false;
  QMenu* mContextualMenu = nullptr;
  int mAnchorRow = -1;
  QPoint mMouseDownLocation;
  bool mMouseDownOnCell = false;
  bool mDragInProgress = false;
};
