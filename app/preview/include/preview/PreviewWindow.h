// PreviewWindow: a window of preview tabs (PreviewTabController), run for the shell's window
// registry as one of its preview window controllers. Opening a document selects the tab that
// already shows it, else adds one; the window closes when its last tab goes; the tab bar hides
// while there is a single tab unless the user asked for it ("Show Tab Bar", stored under
// "hidePreviewTabBarForSingleTab"). The title follows the selected tab. Every living window
// is listed, in creation order, in a class-wide registry that owns none of them (the shell's
// registry owns them). The selected tab's toolbar shows on the window; its menus
// (PreviewWindowMenus) act on the selected tab. Main thread only.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QToolBar>

#include "preview/PreviewTabController.h"
#include "shell/ShellWindows.h"

class PreviewWindowMenus;
class QAction;
class QTabWidget;

class PreviewWindow : public QMainWindow, public PreviewWindowController {
  Q_OBJECT
public:
  explicit PreviewWindow(QWidget* parent = nullptr);
  ~PreviewWindow() override;

  // The shell's registry makes its preview windows as PreviewWindows from now on.
  static void installFactory();
  // The living preview windows, in creation order.
  static int count();
  static PreviewWindow* controllerAtIndex(int index);

  // Selects the tab showing `document` (giving it the search strings, and searching again
  // when one was given), else makes a new tab showing it; brings the window to the front.
  PreviewTabController* openTab(SearchTab* searchTab, const PreviewDocument& document);
  // A new empty tab, selected.
  PreviewTabController* getNewTab(SearchTab* searchTab);
  PreviewTabController* selectedPreviewTabController() const;
  QTabWidget* tabView() const { return mTabs; }
  int tabCount() const;

  // Title updates wait while tabs are added in bulk; the last resume updates once.
  void suspendSettingWindowTitleAndToolbar() { ++mSuspendUpdateWindowTitle; }
  void resumeSettingWindowTitleAndToolbar();
  void updateWindowTitleAndToolbar();

  // The window's commands, as its menu offers them.
  void closeTab();
  void selectNextTab();
  void selectPreviousTab();
  void moveTabToNewWindow();
  void showTabBar();
  bool hideTabBarForSingleTab() const { return mHideTabBarForSingleTab; }
  QAction* closeTabAction() const { return mCloseTab; }
  QAction* closeWindowAction() const { return mCloseWindow; }
  QAction* showTabBarAction() const { return mShowTabBar; }
  QAction* nextTabAction() const { return mNextTab; }
  QAction* previousTabAction() const { return mPreviousTab; }
  QAction* moveTabAction() const { return mMoveTab; }
  // The File, View and Find menus, whose commands the selected tab carries out.
  PreviewWindowMenus* menus() const { return mMenus; }
  // Enables the commands and names the tab bar's as the window stands.
  void validateMenuItems();

  // PreviewWindowController
  QWidget* window() override { return this; }
  void showWindow() override;
  void disableWindowWillCloseNotification() override { mDisableWindowWillCloseNotification = true; }
  void close() override;
  void openResultRow(SearchTabController* tab, int row, const QString& searchString) override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void adoptTab(PreviewTabController* tab, const QString& label);
  void removeTab(int index);
  void tabsChanged();
  // Shows the selected tab's toolbar; the one shown before goes back to its tab.
  void showToolbarOf(PreviewTabController* tab);

  QTabWidget* mTabs;
  QAction *mCloseTab, *mCloseWindow, *mNextTab, *mPreviousTab, *mMoveTab, *mShowTabBar;
  PreviewWindowMenus* mMenus;
  QPointer<QToolBar> mShownToolbar;
  bool mCloseWhenNoTab = true;
  bool mHideTabBarForSingleTab = true;
  int mSuspendUpdateWindowTitle = 0;
  bool mDisableWindowWillCloseNotification = false;
  bool mClosing = false;
};
