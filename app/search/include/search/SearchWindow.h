// SearchWindow: a search window (the SearchWindowController of the shell): its tabs under a
// tab bar ("Tab 1", "Tab 2"…), a toolbar whose commands go to the selected tab, the templates
// menu, and the window's commands on tabs: new, close, next and previous, move to a new
// window (or drag out), merge two tabs into a third, merge all windows. Closing the last tab
// closes the window; a closing window tells the shell's window registry, unless the registry
// itself closes it. The open search windows are listed in creation order (SearchWindowList).
// Main thread only.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <optional>
#include <vector>

#include "shell/ShellWindows.h"
#include "search/SelectedTabCommands.h"

class QAction;
class QMenu;
class QTabWidget;
class SearchTab;
class SearchTabBar;
class SearchTabModel;
class SearchWindowMenus;
class SearchWindowToolbar;
struct QVBookmark;

class SearchWindow : public QMainWindow, public SearchWindowController {
  Q_OBJECT
public:
  explicit SearchWindow(QWidget* parent = nullptr);
  ~SearchWindow() override;

  // ---- SearchWindowController
  QWidget* window() override { return this; }
  SearchTabController* selectedTab() override;
  void newTab() override { createNewTabAndSelect(true); }
  void showWindow() override;
  void disableWindowWillCloseNotification() override { mDisableWindowWillCloseNotification = true; }
  void close() override;

  // ---- Tabs
  SearchTab* createNewTabAndSelect(bool select);
  // With fewer than two tabs the window closes; else the tab at `index` goes.
  void closeTab(int index);
  // The selected tab (closeTab: the menu command).
  void closeSelectedTab();
  void selectNextTab();
  void selectPreviousTab();
  // The selected tab moves to a new window (placed with its top-left corner at `topLeft`).
  SearchWindow* moveTabToNewWindow(std::optional<QPoint> topLeft = std::nullopt);
  // Takes a tab of another window (or this one) at `index` (-1: the end) and selects it.
  void adoptTab(SearchTabModel* model, int index);
  // Combines the tab left of the selected one with the selected one in a new tab: 0 and,
  // 1 or, 2 and not. The first tab selected: only a beep.
  void mergeTabsWithOperator(uint32_t mergeOperator);
  SearchTab* tabAt(int index) const;
  SearchTabModel* modelAt(int index) const;
  int tabCount() const;
  SearchTab* selectedSearchTab() const;
  QTabWidget* tabs() const { return mTabs; }
  SearchTabBar* tabBar() const { return mTabBar; }

  // ---- Window
  void updateWindowTitle();
  // The minimum content height grows by 33 points per criterion row beyond the first.
  void adjustWindowMinHeight();
  int defaultContentMinHeight() const { return mDefaultContentMinHeight; }
  void showTabBar();  // flips "hideSearchTabBarForSingleTab"
  void toggleTitlebar();
  void toggleCompactToolbar();
  // Enables and titles the window's commands for its state now.
  void validateActions();

  // ---- Toolbar and menus
  SearchWindowToolbar* toolbar() const { return mToolbar; }
  // The commands handed to the selected tab (the toolbar's validator).
  SelectedTabCommands& tabCommands() { return mTabCommands; }
  // The menu bar: the Templates, Bookmarks and Merge Tabs menus, the items that go to the
  // selected tab.
  SearchWindowMenus* menus() const { return mMenus; }
  // Titles the merge items with the tab left of the selected one and the selected one ("Tab 1"
  // and "Tab 2" while the first is selected); kept up to date as tabs come, go, move, are
  // selected or renamed.
  void fillMergeMenu();
  QAction* action(const char* name) const;

  // Makes search windows the shell's kind of search window.
  static void installFactory();

protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void buildActions();
  void setupTitlebar();
  void attachTab(SearchTab* tab, SearchTabModel* model, int index, bool select);
  SearchTab* takeTab(int index);
  void tabCountChanged();

  QTabWidget* mTabs = nullptr;
  SearchTabBar* mTabBar = nullptr;
  SelectedTabCommands mTabCommands{this};
  SearchWindowToolbar* mToolbar = nullptr;
  SearchWindowMenus* mMenus = nullptr;
  QList<QAction*> mActions;
  QString mMergeTabsAndMenuTemplate, mMergeTabsOrMenuTemplate, mMergeTabsAndNotMenuTemplate;
  int mDefaultContentMinHeight = 300;
  bool mCloseWhenNoTab = false;
  bool mHideTabBarForSingleTab = true;
  bool mDisableWindowWillCloseNotification = false;
  bool mClosing = false;
};
