/*
 * Takes a snapshot of a search tab as plain values, read from its selection, sorter, layout,
 * preview and matches table. Parts that don't exist leave their fields at the defaults, and
 * without a tab the defaults come back whole. Nothing updates the result later, so a caller needs
 * a new snapshot after the tab changes.
 */
#include "search/TabMenuState.h"

#include <QAbstractItemView>
#include <QTableView>

#include "search/IndexStatusDrawer.h"
#include "search/ResultPreview.h"
#include "search/ResultSelection.h"
#include "search/ResultSorter.h"
#include "search/ResultViews.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "shell/RecentFolders.h"
#include "shell/SearchCenterController.h"

TabMenuState TabMenuState::of(const SearchTab* tab, bool searchDone) {
  TabMenuState s;
  if (!tab) return s;
  s.searchDone = searchDone;
  const ResultViews* views = tab->resultViews();
  if (const ResultSelection* selection = views ? views->resultSelection() : nullptr) {
    s.someFileSelected = selection->someFileSelected();
    s.someFileSelectedAndAllAreAccessible = selection->someFileSelectedAndAllAreAccessible();
    s.singleFileSelected = selection->singleFileSelected();
  }
  if (views) {
    const QList<int> rows = views->selectedResultRows();
    s.selectedRowCount = int(rows.size());
    // Row 0 is a real row, so -1 stands for an empty selection.
    s.firstSelectedRow = rows.isEmpty() ? -1 : rows.front();
    s.activeDateKind = int(views->resultSorter()->activeDateKind());
  }
  const SearchTabLayout* layout = tab->layoutManager();
  s.layout = layout->layout();
  s.resultTableMode = layout->resultTableMode();
  s.indexStatusVisible = layout->indexStatusPanel()->visible();
  s.previewVisible = layout->previewVisible();
  if (const QAbstractItemView* view = layout->resultStack()->currentResultTable(); view && view->model())
    s.rowCount = view->model()->rowCount();
  if (const SearchCenterController* shell = SearchCenterController::sharedInstance())
    s.recentSearchFolders = !shell->recentFolders().searchFolders().isEmpty();
  // Relies on previewVisible being set above: a hidden preview reports no view kind, even if it
  // still holds a document.
  if (const ResultPreview* preview = tab->preview(); preview && s.previewVisible) {
    if (const QObject* shown = preview->targetPreview()) {
      // inherits() compares class names up the inheritance chain, so subclasses match too and the
      // view headers aren't needed here.
      if (shown->inherits("MorePDFView"))
        s.previewView = PreviewView::PDF;
      else if (shown->inherits("MoreWebView"))
        s.previewView = PreviewView::Web;
      else if (shown->inherits("QTextEdit"))
        s.previewView = PreviewView::Text;
    }
  }
  if (const QTableView* table = tab->matchesTable(); table && table->model()) {
    // The tag doubles as the model's logical column index, so dragging columns into another order
    // doesn't change it. With a four-column model, tags 4 and 5 keep their defaults.
    for (int tag = 0; tag < 6; ++tag) {
      if (tag >= table->model()->columnCount()) continue;
      s.columns[tag].present = true;
      s.columns[tag].shown = !table->isColumnHidden(tag);
      s.columns[tag].title = table->model()->headerData(tag, Qt::Horizontal, Qt::DisplayRole).toString();
    }
  }
  return s;
}
