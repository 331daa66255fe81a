// SearchTab: the commands of the search window's toolbar items that act on the tab, and their
// validation (TabToolbarValidation).
#include "search/ResultPreview.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/TabToolbarValidation.h"

namespace {
enum ZoomSegment { kZoomOut = 0, kZoomActualSize = 1, kZoomIn = 2, kZoomToFit = 3 };
}  // namespace

void SearchTab::toolbarActionWithIdentifier(const QString& identifier) {
  mResultViews->toolbarActionWithIdentifier(identifier);
}

bool SearchTab::validateToolbarItemIdentifier(const QString& identifier) const {
  return TabToolbarValidation::validate(*this, identifier);
}

void SearchTab::toggleLayoutWide() { mLayoutManager->toggleLayoutWide(); }
void SearchTab::toggleLayoutTall() { mLayoutManager->toggleLayoutTall(); }
void SearchTab::multiColumnTable() { mLayoutManager->multiColumnTable(); }
void SearchTab::compactTable() { mLayoutManager->compactTable(); }
void SearchTab::contactSheetTable() { mLayoutManager->setResultTableMode(SearchTabLayout::kThumbnailsTable); }

namespace {
void Zoom(const SearchTab& tab, int segment) {
  if (!TabToolbarValidation::zoomSegmentEnabled(tab, segment)) return;
  tab.preview()->zoom(segment);
}
}  // namespace

void SearchTab::zoomOut() { Zoom(*this, kZoomOut); }
void SearchTab::zoomActualSize() { Zoom(*this, kZoomActualSize); }
void SearchTab::zoomIn() { Zoom(*this, kZoomIn); }
void SearchTab::zoomAutomatically() { Zoom(*this, kZoomToFit); }
