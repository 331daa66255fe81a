// What the tests of search windows over the real local indexer share: the shell over the
// indexer of a folder of short texts (<test root>/docs: the four harbour texts "alpha.txt" …
// "delta.txt", or the test's own), the search window factory installed, new windows from the
// shell's registry and their tabs once the index is checked. A test class derives from it
// beside QObject.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "shell/SearchCenterController.h"

namespace searchtest {

class HarbourWindowsFixture {
protected:
  // Writes the (name, text) files into mDocs, launches the indexer on them and waits until
  // all are indexed; false when a step failed.
  bool startIndex(std::initializer_list<std::pair<const char*, const char*>> files) {
    mDocs = qtestsupport::TestRoot() + "/docs";
    if (!WriteTextFiles(mDocs, files)) return false;
    mShell = std::make_unique<SearchCenterController>();
    QVCollectionRef collection = LaunchIndexingFolder(*mShell, mDocs);
    const int documents = int(files.size());
    if (!collection || !WaitFor([=] { return IndexedAtLeast(collection, documents); }, 120000)) return false;
    SearchWindow::installFactory();
    return true;
  }

  // The index of the four harbour texts.
  bool startHarbourIndex() {
    return startIndex({
        {"alpha.txt", "the harbour lights at night"},
        {"beta.txt", "a walk along the harbour wall"},
        {"gamma.txt", "harbour master report"},
        {"delta.txt", "lights of the town"},
    });
  }

  void stopIndex() {
    mShell->applicationWillTerminate();
    mShell.reset();
  }

  // A new search window; the shell's registry owns it.
  SearchWindow* newWindow() {
    mShell->windows().newSearch();
    return dynamic_cast<SearchWindow*>(mShell->windows().searchWindows().back().get());
  }

  // The selected tab of the newest window of the shell's registry, or null.
  SearchTab* newestTab() {
    const auto& windows = mShell->windows().searchWindows();
    return windows.empty() ? nullptr : dynamic_cast<SearchTab*>(windows.back()->selectedTab());
  }

  // The window's tab `index` once its sources are checked (after `ms` at the most); null when
  // the window has no such tab.
  SearchTab* checkedTab(SearchWindow* window, int index, int ms) {
    SearchTab* tab = window ? window->tabAt(index) : nullptr;
    if (!tab) return nullptr;
    WaitFor([&] { return !tab->sourceList()->checkedSources().empty(); }, ms);
    return tab;
  }

  std::unique_ptr<SearchCenterController> mShell;
  QString mDocs;
};

}  // namespace searchtest
