/*
 * Decides how a tab's toolbar looks from the tab's current state: which items are enabled, which
 * menu entry is checked and which zoom segments respond. Items are recognised by their identifier
 * strings, and nothing is stored here, so the answers must be asked for again after the selection,
 * layout or preview changes. showState() builds on selectedTag() and zoomSegmentEnabled() to bring
 * an item's widgets up to date.
 */
#include "search/TabToolbarValidation.h"

#include "search/ResultViews.h"

#include <QAbstractButton>
#include <QListView>
#include <QMenu>

#include "search/ResultPreview.h"
#include "search/ResultSelection.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "shell/SearchCenterController.h"
#include "toolkit/MoreToolbarItem.h"
#include "toolkit/QuickLookThumbnailSheetView.h"
#include "toolkit/SegmentedControlWithMenu.h"

namespace {
// The comparison is exact and case-sensitive, which matters as the identifiers differ in style
// ("zoomItemID", "OpenMatchItemID").
bool OneOf(const QString& identifier, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (identifier == QLatin1String(name)) return true;
  return false;
}
}  // namespace

// An identifier that no test here knows ends up disabled.
bool TabToolbarValidation::validate(const SearchTab& tab, const QString& id) {
  const ResultSelection* selection = tab.resultViews()->resultSelection();
  const SearchTabLayout* layout = tab.layoutManager();
  const bool allAccessible = selection->someFileSelectedAndAllAreAccessible();
  if (OneOf(id, {"QuickLookMatchItemID", "CopyPathMatchItemID", "PreviewMatchItemID", "IndexStatusItemID",
                 "SourcesItemID", "ScreenLayoutModeItemID", "ResultListModeItemID"}))
    return true;
  // A single selected file must also exist; for several, being accessible is enough.
  if (OneOf(id, {"OpenMatchItemID", "RevealMatchItemID"}))
    return allAccessible && (!selection->singleFileSelected() || selection->singleFileSelectedAndExists());
  if (OneOf(id, {"ActionItemID", "ShareItemID"})) return allAccessible;
  // Off while the thumbnails table is the current one.
  if (id == "PopoverItemID") return layout->resultStack()->currentResultTable() != layout->resultStack()->thumbnailsResultTable();
  if (id == "zoomItemID") return layout->previewVisible() && tab.preview() != nullptr;
  if (id == "changePreviewTypeItemID")
    return tab.preview() && layout->previewVisible() && tab.preview()->previewTypeCanBeChanged();
  // A separate preview window of the selected rows.
  if (id == "DetachMatchItemID") return !tab.resultViews()->selectedResultRows().isEmpty();
  // The window's menus carry the bookmarks and history ("HistoryItemID"); the duplicate
  // finder, which this desktop does not have ("TwinbrookMatchItemID"), stays off.
  return false;
}

// Returns -1 for an item without a choice to show, which showState() takes as a sign to leave its
// menu alone.
int TabToolbarValidation::selectedTag(const SearchTab& tab, const QString& id) {
  if (id == "ScreenLayoutModeItemID") return tab.layoutManager()->layout();
  if (id == "ResultListModeItemID") {
    // The menu lists the grid first: tags 0 grid, 1 multi-column, 2 compact.
    switch (tab.layoutManager()->resultTableMode()) {
      case SearchTabLayout::kMultiColumnTable:
        return 1;
      case SearchTabLayout::kCompositeTable:
        return 2;
      default:
        return 0;
    }
  }
  if (id == "changePreviewTypeItemID") return tab.previewType();
  return -1;
}

bool TabToolbarValidation::zoomSegmentEnabled(const SearchTab& tab, int segment) {
  const ResultPreview* preview = tab.preview();
  return preview && tab.layoutManager()->previewVisible() && preview->canZoom(segment);
}

// The item's object name serves as its identifier, so it must be set to one of the strings used
// above for anything to happen.
void TabToolbarValidation::showState(const SearchTab& tab, MoreToolbarItem* item) {
  const QString id = item->objectName();
  if (QMenu* menu = item->menu(); menu && selectedTag(tab, id) >= 0) {
    const int tag = selectedTag(tab, id);
    for (QAction* entry : menu->actions()) {
      if (entry->isSeparator()) continue;
      entry->setCheckable(true);
      // Entries carry their tag as data. One without data reads as 0 and would be checked together
      // with the entry for tag 0.
      entry->setChecked(entry->data().toInt() == tag);
    }
  }
  if (id == "PopoverItemID")
    if (auto* button = qobject_cast<QAbstractButton*>(item->itemWidget())) {
      const SearchCenterController* shell = SearchCenterController::sharedInstance();
      // Without a shell the button is shown unchecked.
      button->setChecked(shell && shell->showThumbnailPopover());
    }
  if (id == "zoomItemID")
    if (auto* control = qobject_cast<SegmentedControlWithMenu*>(item->itemWidget()))
      for (int i = 0; i < control->segmentCount(); ++i) control->setSegmentEnabled(i, zoomSegmentEnabled(tab, i));
}
