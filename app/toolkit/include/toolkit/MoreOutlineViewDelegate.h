// MoreOutlineViewDelegate: what a MoreOutlineView asks its owner (keys, presses, slow-click
// edits, the contextual menu, drags). Every question has a default answer, so a delegate
// implements only those it cares about. Main thread only.
#pragma once

#include <QModelIndexList>
#include <QPoint>
#include <QVector>
#include <optional>

class MoreOutlineView;
class QKeyEvent;
class QMenu;
class QMouseEvent;

// The optional questions an outline view asks its delegate; std::nullopt means "does not
// answer", as an unimplemented delegate method.
class MoreOutlineViewDelegate {
public:
  virtual ~MoreOutlineViewDelegate() = default;
  // False: the delegate has dealt with the key.
  virtual std::optional<bool> outlineViewWillHandleKeyDown(MoreOutlineView*, QKeyEvent*) { return std::nullopt; }
  // False: the view does not handle the press.
  virtual std::optional<bool> outlineViewWillHandleMouseDown(MoreOutlineView*, QMouseEvent*, int column,
                                                              const QModelIndex& item) {
    return std::nullopt;
  }
  // Whether a slow-click edit may start; a delegate that does not answer blocks it.
  virtual std::optional<bool> outlineViewShouldAutoEdit(MoreOutlineView*, int column, const QModelIndex& item) {
    return std::nullopt;
  }
  virtual void outlineViewPopulateContextualMenu(MoreOutlineView*, QMenu*) {}
  virtual std::optional<bool> outlineViewCanDragRows(MoreOutlineView*, const QModelIndexList&, const QPoint&) {
    return std::nullopt;
  }
  // Columns over which the open-hand cursor shows.
  virtual QVector<int> draggableColumnsForOutlineView(MoreOutlineView*) { return {}; }
};
