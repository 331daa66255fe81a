// A search window over the real local indexer with the preview installed in its tabs: the
// documents of `docs` indexed, the window shown and active, its first tab's sources checked and
// the multi-column table showing; and the base of the test classes that preview its found rows.
// Shared by the tests that preview found rows.
#pragma once

#include <QString>
#include <QTest>
#include <memory>

#include "../../search/tests/ResultRowsFixture.h"
#include "preview/PreviewController.h"
#include "preview/PreviewInstaller.h"
#include "search/MatchesTable.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "shell/SearchCenterController.h"

namespace previewtest {

// Empty when the window is ready, else what went wrong.
inline QString OpenPreviewWindow(const QString& docs, int minimumIndexed, std::unique_ptr<SearchCenterController>& shell,
                                 std::unique_ptr<SearchWindow>& window, SearchTab*& tab) {
  shell = std::make_unique<SearchCenterController>();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(*shell, docs);
  if (!collection) return "the local indexer did not start";
  if (!searchtest::WaitFor([&] { return searchtest::IndexedAtLeast(collection, minimumIndexed); }, 120000))
    return "the documents were not indexed";
  PreviewInstaller::installInSearchTabs();
  if (const QString problem = searchtest::OpenTableWindow(window, tab, QSize(1200, 800)); !problem.isEmpty())
    return problem;
  return tab->preview() ? QString() : "the tab has no preview";
}

inline void ClosePreviewWindow(std::unique_ptr<SearchCenterController>& shell, std::unique_ptr<SearchWindow>& window) {
  window.reset();
  if (shell) shell->applicationWillTerminate();
  shell.reset();
}

// The base of a test class that previews the found rows of a search window over the real local
// indexer (OpenPreviewWindow over `mDocs`): the window, its first tab, the tab's preview and a
// row selected by its file's name.
class FoundRowsTest : public QObject {
protected:
  PreviewController* preview() const { return static_cast<PreviewController*>(mTab->preview()); }
  // Selects the row of the file `name`; the test fails, naming the rows, when there is none.
  void selectRowNamed(const QString& name) {
    const int row = int(searchtest::RowNames(mTab->matches()).indexOf(name));
    QVERIFY2(row >= 0, qPrintable(searchtest::RowNames(mTab->matches()).join(", ")));
    mTab->matchesTable()->selectRow(row);
  }

  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<SearchWindow> mWindow;
  SearchTab* mTab = nullptr;
  QString mDocs;
};

}  // namespace previewtest
