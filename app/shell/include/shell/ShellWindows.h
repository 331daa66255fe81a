// ShellWindows: what the shell's window registry needs of the search and preview windows,
// which the search window and document preview libraries implement and install with
// WindowRegistry::setSearchWindowFactory / setPreviewWindowFactory.
#pragma once

#include <QString>
#include <memory>

class QWidget;
struct QVBookmark;

class SearchTabController {
public:
  virtual ~SearchTabController() = default;
  // Not used for a search yet.
  virtual bool isVirgin() const = 0;
  // Shows the bookmark's criteria (and, with performSearch, runs it).
  virtual void setupWithBookmark(const QVBookmark& bookmark, bool sources, bool criteria,
                                 bool onlyBasic, bool categories, bool performSearch) = 0;
};

class SearchWindowController {
public:
  virtual ~SearchWindowController() = default;
  virtual QWidget* window() = 0;
  // The selected tab, or null when the window has none.
  virtual SearchTabController* selectedTab() = 0;
  virtual void newTab() = 0;
  virtual void showWindow() = 0;
  // The coming close is the registry's own and is not reported back.
  virtual void disableWindowWillCloseNotification() = 0;
  virtual void close() = 0;
};

class PreviewWindowController {
public:
  virtual ~PreviewWindowController() = default;
  virtual QWidget* window() = 0;
  virtual void showWindow() = 0;
  virtual void disableWindowWillCloseNotification() = 0;
  virtual void close() = 0;
  // Shows result row `row` of the search tab `tab` in a tab of this window, its hits of
  // `searchString` highlighted; a tab already showing that row is selected instead.
  virtual void openResultRow(SearchTabController* tab, int row, const QString& searchString) = 0;
};

// What the shell needs of the one preferences window, which the settings library implements
// and installs with SearchCenterController::setPreferencesOpener.
class PreferencesOpener {
public:
  virtual ~PreferencesOpener() = default;
  // Opens the window (made on first use) and brings it to the front.
  virtual void getPreferences() = 0;
  // Closes the window when it exists (its panes apply their edits first).
  virtual void closePreferences() = 0;
  // Opens the window on the Files pane with the blacklist shown.
  virtual void showBlacklist() = 0;
};

// What the shell needs of the index management window (the servers and their indexes),
// which the settings library implements and installs with IndexManagementOpener::install.
// Main thread only.
class IndexManagementOpener {
public:
  virtual ~IndexManagementOpener() = default;
  // Makes the window when there is none and brings it to the front.
  virtual void openIndexManagement() = 0;
  // Closes the window when it exists (its settings pane applies its edits first).
  virtual void closeIndexManagement() = 0;

  // Installed once by the application's main; replaces an earlier one.
  static void install(std::unique_ptr<IndexManagementOpener> opener);
  // The installed opener; null when none was installed.
  static IndexManagementOpener* installed();
};
