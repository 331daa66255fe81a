// ShellMenus: the application-wide menus that every search window's menu bar carries beside
// its own: the application menu's About item, Edit, Go (recent search folders), Tools,
// Indexing and Help, and the progress gear at the bar's right end. Items are validated as
// their menu opens; an item that cannot act now is disabled, and commands this application
// does not have are not listed. Each item is named ("about", "updateIndex"…) for tests.
// Main thread only.
#pragma once

class QMenu;
class QMenuBar;
class QWidget;

namespace ShellMenus {
// Each menu is made for `window` (its parent) and acts through the shell.
QMenu* applicationMenu(QWidget* window);  // About, Check for Updates; the window adds Preferences and Quit
QMenu* editMenu(QWidget* window);
QMenu* goMenu(QWidget* window);
QMenu* toolsMenu(QWidget* window);
QMenu* indexingMenu(QWidget* window);
QMenu* helpMenu(QWidget* window);
// The gear in the bar's right corner.
void addProgressGear(QMenuBar* bar);
}  // namespace ShellMenus
