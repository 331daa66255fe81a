/*
 * Carries out menu and toolbar commands for one search tab. Most methods hand the request straight
 * to the part that owns the state, such as the layout manager, the preview or the result sorter.
 * Zooming is first checked against the toolbar's rules, and saving a search first asks for a name
 * in a dialog that does not block the tab.
 */
#include "search/SearchTabCommands.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>

#include "search/IndexStatusDrawer.h"
#include "search/MatchesColumnChooser.h"
#include "search/ResultPreview.h"
#include "search/ResultSorter.h"
#include "search/ResultViews.h"
#include "search/SearchBookmarks.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/TabSearch.h"
#include "search/TabToolbarValidation.h"
#include "shell/SearchCenterController.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

// The same numbers go to the toolbar validation and to the preview's zoom(), so the values must
// stay in step with both.
enum ZoomSegment { kZoomOut = 0, kZoomActualSize = 1, kZoomIn = 2, kZoomToFit = 3 };
constexpr int32_t kAltKeyCode = 58;
}  // namespace

SearchTabCommands::SearchTabCommands(SearchTab* tab, QObject* parent) : QObject(parent), mTab(tab) {
  setObjectName("tabCommands");
  // Set when a search finishes and not reset in this connection, so it records that a finish has
  // been seen, not that the latest search is done.
  connect(tab->tabSearch(), &TabSearch::searchFinished, this, [this] { mSearchDone = true; });
}

void SearchTabCommands::toggleIndexStatus() { mTab->layoutManager()->indexStatusPanel()->toggle(); }
void SearchTabCommands::toggleLayout() { mTab->layoutManager()->toggleLayout(); }
void SearchTabCommands::toggleLayoutWide() { mTab->layoutManager()->setLayoutMode(SearchTabLayout::kHorizontalLayout); }
void SearchTabCommands::toggleLayoutTall() { mTab->layoutManager()->setLayoutMode(SearchTabLayout::kVerticalLayout); }
void SearchTabCommands::multiColumnTable() { mTab->layoutManager()->multiColumnTable(); }
void SearchTabCommands::compactTable() { mTab->layoutManager()->compactTable(); }
void SearchTabCommands::contactSheetTable() {
  mTab->layoutManager()->setResultTableMode(SearchTabLayout::kThumbnailsTable);
}

void SearchTabCommands::zoom(int segment) {
  // The named zoom commands also pass through here, so a shortcut cannot do what the toolbar shows
  // as disabled.
  if (!TabToolbarValidation::zoomSegmentEnabled(*mTab, segment)) return;
  mTab->preview()->zoom(segment);
}

void SearchTabCommands::zoomOut() { zoom(kZoomOut); }
void SearchTabCommands::zoomActualSize() { zoom(kZoomActualSize); }
void SearchTabCommands::zoomIn() { zoom(kZoomIn); }
void SearchTabCommands::zoomAutomatically() { zoom(kZoomToFit); }

void SearchTabCommands::changePreviewType(int kind) {
  // The preview may be absent, in which case the command does nothing. The Alt key is read at the
  // moment of the call and passed on as a modifier of the change.
  if (ResultPreview* shown = mTab->preview())
    shown->changePreviewType(kind, SearchCenterController::keyIsDown(kAltKeyCode));
}

void SearchTabCommands::customizeColumns(int tag) { mTab->layoutManager()->resultStack()->columnChooser()->customizeColumns(tag); }

// The date kinds are 0 for modification and 1 for creation; the sorter hands the same value to
// searches and refinements.
void SearchTabCommands::useModificationDates() { mTab->resultViews()->resultSorter()->setActiveDateKind(0); }
void SearchTabCommands::useCreationDates() { mTab->resultViews()->resultSorter()->setActiveDateKind(1); }

void SearchTabCommands::addBookmark() { addBookmarkToCollection(SearchBookmarks::kBookmarks); }
void SearchTabCommands::addTemplate() { addBookmarkToCollection(SearchBookmarks::kTemplates); }

void SearchTabCommands::addBookmarkToCollection(int kind) {
  // Without an engine search there is nothing to save, so no dialog appears.
  if (!mTab->search()) return;
  // Asked beside the window, not in a loop of its own: the tab goes on showing its results.
  auto* dialog = new QInputDialog(mTab->window());
  // open() returns at once and nothing here keeps the dialog, so it has to delete itself when
  // closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  const bool bookmark = kind == SearchBookmarks::kBookmarks;
  dialog->setWindowTitle(bookmark ? Tr("Add Search Bookmark") : Tr("New Template"));
  dialog->setLabelText(bookmark ? Tr("Bookmark name:") : Tr("Template name:"));
  // Offers the tab's name as a starting value, so accepting without typing saves the search under
  // that name.
  dialog->setTextValue(mTab->getTabName());
  dialog->setOkButtonText(Tr("Add"));
  dialog->setMinimumWidth(380);  // the title and a long name shown whole
  // QInputDialog does not expose its line edit, so it is looked up among the children and named
  // only if found.
  if (auto* field = dialog->findChild<QLineEdit*>())
    field->setAccessibleName(bookmark ? Tr("Bookmark name") : Tr("Template name"));
  // The tab may close while the dialog is open; the guarded pointer then turns null and the answer
  // is dropped.
  QPointer<SearchTab> tab = mTab;
  // Emitted on acceptance only, so cancelling saves nothing. With this object as context, the
  // connection also ends when the commands object is destroyed.
  connect(dialog, &QInputDialog::textValueSelected, this, [tab, kind](const QString& name) {
    if (tab) SearchBookmarks::addSearchOfTab(tab, kind, name.trimmed());
  });
  dialog->open();
}
