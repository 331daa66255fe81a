// SearchWindow: a search window and its tabs ("Tab 1", "Tab 2"…). Closing the last tab
// closes the window; a closing window tells the shell's window registry, unless the
// registry itself closes it. Main thread only.
#pragma once

#include <QMainWindow>

#include "shell/ShellWindows.h"

class QTabWidget;
class SearchTab;

class SearchWindow : public QMainWindow, public SearchWindowController {
  Q_OBJECT
public:
  explicit SearchWindow(QWidget* parent = nullptr);
  ~SearchWindow() override;

  // SearchWindowController
  QWidget* window() override { return this; }
  SearchTabController* selectedTab() override;
  void newTab() override { createNewTabAndSelect(true); }
  void showWindow() override;
  void disableWindowWillCloseNotification() override { mNotifyClose = false; }
  void close() override;

  SearchTab* createNewTabAndSelect(bool select);
  void closeTab(int index);
  SearchTab* tabAt(int index) const;
  int tabCount() const;
  QTabWidget* tabs() const { return mTabs; }
  void updateWindowTitle();

  // Makes search windows the shell's kind of search window.
  static void installFactory();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  QTabWidget* mTabs = nullptr;
  int mTabsMade = 0;
  bool mNotifyClose = true;
  bool mClosing = false;
};
