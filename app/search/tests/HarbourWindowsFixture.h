// What the tests of search windows and bookmarks share: the shell over the real local indexer
// of four short harbour texts ("alpha.txt" … "delta.txt" in <test root>/docs), the search
// window factory installed, new windows from the shell's registry and their tabs once the
// index is checked. A test class derives from it beside QObject.
#pragma once

#include <memory>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "shell/SearchCenterController.h"

namespace searchtest {

class HarbourWindowsFixture {
protected:
  // Writes the texts, launches the indexer on them and waits until the four are indexed;
  // false when a step failed.
  bool startHarbourIndex() {
    mDocs = qtestsupport::TestRoot() + "/docs";
    if (!WriteTextFiles(mDocs, {
                                   {"alpha.txt", "the harbour lights at night"},
                                   {"beta.txt", "a walk along the harbour wall"},
                                   {"gamma.txt", "harbour master report"},
                                   {"delta.txt", "lights of the town"},
                               }))
      return false;
    mShell = std::make_unique<SearchCenterController>();
    QVCollectionRef collection = LaunchIndexingFolder(*mShell, mDocs);
    if (!collection || !WaitFor([collection] { return IndexedAtLeast(collection, 4); }, 120000)) return false;
    SearchWindow::installFactory();
    return true;
  }

  void stopHarbourIndex() {
    mShell->applicationWillTerminate();
    mShell.reset();
  }

  // A new search window; the shell's registry owns it.
  SearchWindow* newWindow() {
    mShell->windows().newSearch();
    return dynamic_cast<SearchWindow*>(mShell->windows().searchWindows().back().get());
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
