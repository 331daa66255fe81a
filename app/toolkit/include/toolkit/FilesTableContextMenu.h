// FilesTableContextMenu: a FilesTable's context menu (Open, Show in Folder, Copy Path, Move
// to Bin…) over the table's selected rows: which menu a click gets, which items are enabled,
// and the items' actions. Owned by its table; main thread only.
#pragma once

#include <QObject>

class FilesTable;
class QAction;
class QMenu;
class QPoint;

class FilesTableContextMenu : public QObject {
  Q_OBJECT
public:
  explicit FilesTableContextMenu(FilesTable* table);

  QMenu* menu() const { return mMenu; }
  // The menu for a click at `pos` (viewport coordinates), selecting the clicked row unless
  // it is already selected; nullptr off the rows or for a server table.
  QMenu* menuForEvent(const QPoint& pos);
  void validateMenuItems();

  void contextualOpen();
  void contextualReveal();
  void contextualCopyPath();
  void contextualMoveToTrash();

private:
  FilesTable* mTable;
  QMenu* mMenu;
  QAction *mOpenAction, *mRevealAction, *mCopyPathAction, *mMoveToTrashAction;
};
