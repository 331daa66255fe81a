// ResultContextMenu: the contextual menu of a tab's result views, filled for the selected
// rows as it opens: Quick Preview, Open, Open With (the applications that open every
// reachable selected file), Show in Folder, Show Enclosing Folder (the folders of one
// selected file), Copy Path, Rename…, the PDF parser choice, Re-index Now, Move to Bin, Move
// to Folder… with the recent move-to folders after it, and Previous / Next Found File; each
// item enabled as the selection allows. The toolbar's Action item shows the same menu.
// Owned by its tab; main thread only.
#pragma once

#include <QObject>

class FoundFileCommands;
class FoundFileMover;
class QMenu;
class SearchTab;

class ResultContextMenu : public QObject {
  Q_OBJECT
public:
  ResultContextMenu(SearchTab* tab, FoundFileCommands* commands, FoundFileMover* mover);

  // Empties `menu` and fills it for the selected rows.
  void populateContextualMenu(QMenu* menu);

private:
  void addRevealSubmenu(QMenu* menu);
  void addOpenWithSubmenu(QMenu* menu);

  SearchTab* mTab;
  FoundFileCommands* mCommands;
  FoundFileMover* mMover;
};
