// WindowRegistry: the open search and preview windows, in creation order. The registry owns
// their controllers; a window that closes itself calls closeSearchWindow/closePreviewWindow.
// Which preview window a document goes to follows "OpenDocumentsInTabs".
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "shell/ShellWindows.h"

class WindowRegistry {
public:
  using SearchWindowFactory = std::function<std::unique_ptr<SearchWindowController>()>;
  using PreviewWindowFactory = std::function<std::unique_ptr<PreviewWindowController>()>;
  // Installed by the search window and preview libraries; without one, new search windows
  // are empty main windows and no preview window can be made.
  static void setSearchWindowFactory(SearchWindowFactory factory);
  static void setPreviewWindowFactory(PreviewWindowFactory factory);

  WindowRegistry();
  ~WindowRegistry();

  // Always a new window.
  SearchTabController* newSearch();
  // A virgin selected tab (recycle), a new tab in the frontmost window (newTab), else a new
  // window; null when the window has no tab.
  SearchTabController* getNewSearchTabController(bool recycleExisting, bool newTab);
  void closeSearchWindow(SearchWindowController* controller);
  const std::vector<std::unique_ptr<SearchWindowController>>& searchWindows() const {
    return mSearchWindows;
  }

  PreviewWindowController* getNewOrExistingPreviewWindowController(bool useExisting);
  PreviewWindowController* getNewOrExistingPreviewWindowControllerForMultipleDocs(bool multiple);
  void closePreviewWindow(PreviewWindowController* controller);
  const std::vector<std::unique_ptr<PreviewWindowController>>& previewWindows() const {
    return mPreviewWindows;
  }

  // Whether a document goes to the latest preview window ("OpenDocumentsInTabs" table).
  static bool useExistingPreviewWindow(int64_t openDocumentsInTabs, bool reverseOnControl,
                                       bool controlHeld, bool multiple);

  // Closes every window (termination).
  void closeAll();

private:
  SearchWindowController* frontmostSearchWindow() const;

  std::vector<std::unique_ptr<SearchWindowController>> mSearchWindows;
  std::vector<std::unique_ptr<PreviewWindowController>> mPreviewWindows;
};
