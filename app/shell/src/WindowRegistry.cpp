/*
 * Owns the open search and preview windows in two lists, in order of creation, and hands out raw
 * pointers that stay valid until the window is closed here. Windows come from process-wide
 * factories, so one must be set before the first window that should use it. A request either
 * reuses a listed window or appends a new one, and shows it before returning. Closing takes the
 * window out of its list first, then closes it.
 */
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QMainWindow>

#include "toolkit/UserDefaults.h"

namespace {

// Built on first use, so it can be set even during static initialisation; it starts empty, which
// callers test before calling it.
WindowRegistry::SearchWindowFactory& SearchFactory() {
  static WindowRegistry::SearchWindowFactory sFactory;
  return sFactory;
}
WindowRegistry::PreviewWindowFactory& PreviewFactory() {
  static WindowRegistry::PreviewWindowFactory sFactory;
  return sFactory;
}

// The search window until its library installs its factory: an empty main window.
class EmptySearchWindow : public SearchWindowController {
public:
  EmptySearchWindow() {
    mWindow.setWindowTitle(QApplication::applicationDisplayName());
    mWindow.resize(900, 600);
  }
  QWidget* window() override { return &mWindow; }
  // With no tab to offer, this window is never recycled, and a request that ends here returns null
  // although a window is shown.
  SearchTabController* selectedTab() override { return nullptr; }
  void newTab() override {}
  void showWindow() override {
    mWindow.show();
    mWindow.raise();
    mWindow.activateWindow();
  }
  void disableWindowWillCloseNotification() override {}
  void close() override { mWindow.close(); }

private:
  QMainWindow mWindow;
};

}  // namespace

void WindowRegistry::setSearchWindowFactory(SearchWindowFactory factory) {
  SearchFactory() = std::move(factory);
}

void WindowRegistry::setPreviewWindowFactory(PreviewWindowFactory factory) {
  PreviewFactory() = std::move(factory);
}

WindowRegistry::WindowRegistry() = default;
WindowRegistry::~WindowRegistry() { closeAll(); }

SearchTabController* WindowRegistry::newSearch() { return getNewSearchTabController(false, false); }

SearchWindowController* WindowRegistry::frontmostSearchWindow() const {
  const QWidget* active = QApplication::activeWindow();
  for (const auto& controller : mSearchWindows) {
    if (controller->window() == active) return controller.get();
  }
  // Reached when a dialog, a preview or no window is active: the newest search window stands in,
  // and null means there is none.
  return mSearchWindows.empty() ? nullptr : mSearchWindows.back().get();
}

SearchTabController* WindowRegistry::getNewSearchTabController(bool recycleExisting, bool newTab) {
  if (recycleExisting) {
    for (const auto& controller : mSearchWindows) {
      SearchTabController* tab = controller->selectedTab();
      if (tab && tab->isVirgin()) {
        controller->showWindow();
        return tab;
      }
    }
  }
  // With no window open there is nothing to add a tab to, so the request falls through to making a
  // window.
  if (newTab && !mSearchWindows.empty()) {
    SearchWindowController* front = frontmostSearchWindow();
    front->showWindow();
    front->newTab();
    return front->selectedTab();
  }
  auto& factory = SearchFactory();
  mSearchWindows.push_back(factory ? factory() : std::make_unique<EmptySearchWindow>());
  SearchWindowController* made = mSearchWindows.back().get();
  made->showWindow();
  return made->selectedTab();
}

void WindowRegistry::closeSearchWindow(SearchWindowController* controller) {
  auto it = std::find_if(mSearchWindows.begin(), mSearchWindows.end(),
                         [&](const auto& c) { return c.get() == controller; });
  if (it == mSearchWindows.end()) return;
  // Ownership leaves the list before the window closes, so the controller outlives the erase, and
  // a nested call for it finds nothing and returns.
  std::unique_ptr<SearchWindowController> owned = std::move(*it);
  mSearchWindows.erase(it);
  owned->disableWindowWillCloseNotification();
  owned->close();
}

PreviewWindowController* WindowRegistry::getNewOrExistingPreviewWindowController(bool useExisting) {
  PreviewWindowController* controller = nullptr;
  if (useExisting && !mPreviewWindows.empty()) {
    controller = mPreviewWindows.back().get();
  } else {
    auto& factory = PreviewFactory();
    if (!factory) return nullptr;
    mPreviewWindows.push_back(factory());
    controller = mPreviewWindows.back().get();
  }
  controller->showWindow();
  return controller;
}

// The reversal flips 0 and 3 whatever the count, but 2 just for several documents. With it active,
// 0 gives true and 3 gives false; 2 gives false with or without `multiple`.
bool WindowRegistry::useExistingPreviewWindow(int64_t openDocumentsInTabs, bool reverseOnControl,
                                              bool controlHeld, bool multiple) {
  const bool reversed = reverseOnControl && controlHeld;
  switch (openDocumentsInTabs) {
    case 0:
      return reversed;
    case 2:
      return multiple ? !reversed : false;
    case 3:
      return !reversed;
    default:
      return false;
  }
}

PreviewWindowController* WindowRegistry::getNewOrExistingPreviewWindowControllerForMultipleDocs(
    bool multiple) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const bool control = QApplication::keyboardModifiers() & Qt::MetaModifier;
  return getNewOrExistingPreviewWindowController(useExistingPreviewWindow(
      defaults.integerForKey("OpenDocumentsInTabs"),
      defaults.boolForKey("OpenDocumentsInTabsReverseOnControlKey"), control, multiple));
}

void WindowRegistry::closePreviewWindow(PreviewWindowController* controller) {
  auto it = std::find_if(mPreviewWindows.begin(), mPreviewWindows.end(),
                         [&](const auto& c) { return c.get() == controller; });
  if (it == mPreviewWindows.end()) return;
  std::unique_ptr<PreviewWindowController> owned = std::move(*it);
  mPreviewWindows.erase(it);
  owned->disableWindowWillCloseNotification();
  owned->close();
}

void WindowRegistry::closeAll() {
  // Works on copied pointers, because each close erases from the list and would invalidate the
  // iterators of a loop over it.
  std::vector<SearchWindowController*> searches;
  for (const auto& c : mSearchWindows) searches.push_back(c.get());
  for (auto* c : searches) closeSearchWindow(c);
  std::vector<PreviewWindowController*> previews;
  for (const auto& c : mPreviewWindows) previews.push_back(c.get());
  for (auto* c : previews) closePreviewWindow(c);
}
