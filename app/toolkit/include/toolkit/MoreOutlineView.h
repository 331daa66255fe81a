// MoreOutlineView: the base of the application's outline views (the categories sidebar).
// Besides the last-column refit of MoreTableView it adds: editing the only selected row when
// it is clicked once more, slowly (after the double-click interval + 0.03 s, or 0.33 s when
// that interval is 0.1 s or less; a double click never edits); a middle-button action;
// Escape that restores the edited text; Return and Tab that end editing without moving on;
// a contextual menu filled by the delegate; open-hand cursors over draggable columns; and
// a delegate veto on dragging. Main thread only.
#pragma once

#include <QElapsedTimer>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QVector>
#include <functional>
#include <optional>

class QMenu;
class MoreOutlineViewDelegate;

class MoreOutlineView : public QTreeView {
  Q_OBJECT
public:
  explicit MoreOutlineView(QWidget* parent = nullptr);

  void setOutlineDelegate(MoreOutlineViewDelegate* delegate);
  MoreOutlineViewDelegate* outlineDelegate() const { return mDelegate; }

  void setAllowSingleClickDelayedEditing(bool allow) { mAllowSingleClickDelayedEditing = allow; }
  bool allowSingleClickDelayedEditing() const { return mAllowSingleClickDelayedEditing; }
  // The menu of a right click (not owned); without one there is no contextual menu.
  void setContextualMenu(QMenu* menu) { mContextualMenu = menu; }
  QMenu* contextualMenu() const { return mContextualMenu; }
  bool currentMouseDownAllowsChangingSelection() const { return mCurrentMouseDownAllowsChangingSelection; }
  void setCurrentMouseDownAllowsChangingSelection(bool allow) { mCurrentMouseDownAllowsChangingSelection = allow; }

  // Columns whose resizing allows autoresizing (all by default); see MoreTableView.
  void setColumnAutoresizing(int column, bool autoresizing);
  void adjustAutoresizeColumn();

  // The delay of a pending slow-click edit in milliseconds, -1 when none is pending.
  int pendingEditDelay() const { return mDelayedEdit.isActive() ? mDelayedEdit.interval() : -1; }
  bool isEditing() const { return state() == EditingState; }
  // The slow-click edit itself.
  void delayedEditing();
  // The selection change of a right click at `pos` (viewport coordinates), the delegate's
  // filling, and the menu to show (nullptr for none).
  QMenu* menuForEvent(const QPoint& pos);


Q_SIGNALS:
  // A middle click on a row (after selecting it alone when it was not selected); without a
  // receiver the click is the tree view's own.
  void middleClicked();
protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
  bool isSoleSelectedRow(const QModelIndex& index) const;

  MoreOutlineViewDelegate* mDelegate = nullptr;
  bool mAllowSingleClickDelayedEditing = false;
  QPointer<QMenu> mContextualMenu;
  bool mCurrentMouseDownAllowsChangingSelection = false;
  QVector<bool> mAutoresizing;
  QTimer mRefitTimer;
  QTimer mDelayedEdit;
  // The press that may become a slow-click edit.
  QPersistentModelIndex mPressedIndex;
  bool mPressedWasSoleSelection = false;
  bool mPressHandled = false;
  QElapsedTimer mPressTime;
};
