// SearchTab: the search window's toolbar items that act on the selected results, their
// validation (TabToolbarValidation), and the preview kind the toolbar shows.
#include "search/SearchTab.h"
#include "search/TabToolbarValidation.h"

void SearchTab::toolbarActionWithIdentifier(const QString& identifier) {
  mResultViews->toolbarActionWithIdentifier(identifier);
}

bool SearchTab::validateToolbarItemIdentifier(const QString& identifier) const {
  return TabToolbarValidation::validate(*this, identifier);
}

void SearchTab::updatePreviewType(int32_t kind) {
  mPreviewType = kind;
  emit selectionFlagsChanged();  // the window revalidates its toolbar
}
