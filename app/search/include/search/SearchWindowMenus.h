// SearchWindowMenus: the menu bar of a search window in the application's usual order
// (application, File, Edit, View, Go, Bookmarks, Templates, Tools, Indexing, Window, Help),
// made of the window's own actions, the menu items handed to the selected tab and the shell's
// shared menus. Main thread only.
#pragma once

#include <QObject>

class QMenu;
class SearchWindow;
class TabMenus;
class TemplatesMenu;

class SearchWindowMenus : public QObject {
  Q_OBJECT
public:
  // Fills `window`'s menu bar; the window's actions are made already.
  explicit SearchWindowMenus(SearchWindow* window);

  // The Templates menu: a template chosen there sets up the selected tab with the template's
  // sources, criteria and categories, unsearched.
  TemplatesMenu* templatesMenu() const { return mTemplatesMenu; }
  // The Bookmarks menu: a bookmark chosen there runs in a new window.
  TemplatesMenu* bookmarksMenu() const { return mBookmarksMenu; }
  QMenu* mergeMenu() const { return mMergeMenu; }
  // The menu items whose commands go to the selected tab.
  TabMenus* tabMenus() const { return mTabMenus; }

  // Whether Preferences… has anything to show (it edits the local index's settings).
  static bool preferencesAvailable();

private:
  void addApplicationMenu();
  void addFileMenu();
  void addViewMenu();
  void addTemplatesMenu();
  void addWindowMenu();
  // The items that bring back a running text-recognition job's progress panel.
  void addTextRecognitionProgressItems(QMenu* windowMenu);

  SearchWindow* mWindow;
  TabMenus* mTabMenus = nullptr;
  TemplatesMenu* mTemplatesMenu = nullptr;
  TemplatesMenu* mBookmarksMenu = nullptr;
  QMenu* mMergeMenu = nullptr;
  QMenu* mFileMenu = nullptr;
};
