// TabToolbarValidation: the table of which search-window toolbar items a tab enables, and the
// state that the items with state show for it: the ticked layout, result view and preview
// kind, the popover setting, and the zoom steps the preview can take. The menus have their
// own validation; this is the toolbar's alone. Stateless; main thread only.
#pragma once

#include <QString>

class MoreToolbarItem;
class SearchTab;

class TabToolbarValidation {
public:
  // Whether the item of `identifier` can act on `tab` now.
  static bool validate(const SearchTab& tab, const QString& identifier);
  // Shows the tab's state in the item: ticks its menu entry, checks its button, enables the
  // zoom segments the preview allows.
  static void showState(const SearchTab& tab, MoreToolbarItem* item);
  // The tag of the menu entry the tab's state ticks (-1: none).
  static int selectedTag(const SearchTab& tab, const QString& identifier);
  // Zoom segment 0 out, 1 actual size, 2 in, 3 to fit: whether the shown viewer takes it.
  static bool zoomSegmentEnabled(const SearchTab& tab, int segment);
};
