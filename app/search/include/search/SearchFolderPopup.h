// SearchFolderPopup: the popup of a search tab that limits its search to one folder: anywhere,
// one of the recent search folders (shared by every tab and kept by the shell in
// "RecentSearchFolders"), a folder chosen in a folder chooser; the recent list can be cleared
// or have one folder removed. It holds the tab's search folder and says when it changed; the
// tab runs the search. Main thread only.
#pragma once

#include <QToolButton>

class QFileDialog;

class SearchFolderPopup : public QToolButton {
  Q_OBJECT
public:
  // The tags of the menu's items: a recent folder i has tag i and its removal -100 - i.
  enum Tag : int { kAnywhere = -1, kChooseFolder = -2, kClearRecent = -3 };

  explicit SearchFolderPopup(QWidget* parent = nullptr);

  // The folder the search is limited to; empty: anywhere.
  QString searchFolder() const { return mSearchFolder; }
  // Sets it (a bookmark's) and records it first in the recent list.
  void setSearchFolder(const QString& path);
  // The menu's action for an item tag; the clear question is asked first.
  void changeSearchFolder(int tag);
  // The folder chooser ended: `accepted` with `path` makes it the search folder.
  void openPanelDidEnd(const QString& path, bool accepted);
  // Puts the search folder first in the recent list and rebuilds the menu's recent items
  // (another tab may have changed the list).
  void buildRecentSearchFoldersMenu();
  QFileDialog* openPanel() const { return mOpenPanel; }

signals:
  // The search folder changed in a way that calls for a new search (the tab searches when the
  // search button is hidden).
  void searchFolderChanged();

private:
  void showTitle();
  QStringList recentFolders() const;
  void setRecentFolders(const QStringList& folders);

  QString mSearchFolder;
  QFileDialog* mOpenPanel = nullptr;
};
