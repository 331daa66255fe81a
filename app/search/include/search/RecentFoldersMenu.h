// RecentFoldersMenu: a list of recent folders laid into a menu after an anchor item, each
// folder as an item titled with its display name (through a title format when one is given,
// its path as tooltip, data: its index i) and, shown instead while Alt is held, an item
// "Remove “…” from Recent Folders" (data: -100 - i). The menu's owner reads the chosen
// item's data. Also the list's own rule: a folder used goes to the front, once. Stateless;
// main thread only.
#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QMenu;

class RecentFoldersMenu {
public:
  // Data of the first removal item; item i removes with kRemoveBase - i.
  static constexpr int kRemoveBase = -100;
  static constexpr const char* kAlternateProperty = "recentFolderAlternate";

  // Removes the items after `anchor` up to the next separator (or the end), then inserts the
  // folders' items there. A null anchor: the top of the menu.
  static void build(QMenu* menu, QAction* anchor, const QStringList& folders, const QString& titleFormat);
  // Shows the removal items instead of the folders' while `alternate` (Alt held).
  static void showAlternates(QMenu* menu, bool alternate);
  // A non-empty folder goes to the front of `list` (moved when already listed); the list is
  // written to the user default `key`.
  static void addFolder(const QString& folder, QStringList& list, const char* key);
};
