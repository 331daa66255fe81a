// MenuValidation: the search tab's answer for a menu item, by the item's selector (its
// objectName) and tag (its data()): enabled or not, and for some items their check state,
// title or visibility. The answer reads only a TabMenuState, taken from the tab when its
// menus open, so the table is the same for every caller. No state of its own; main thread
// only.
#pragma once

#include <QString>
#include <optional>

class QAction;
struct TabMenuState;

namespace MenuValidation {
// The column identifier of a customizeColumns tag ("name", "rank", "excerpt", "size",
// "date", "location"); empty for other tags.
QString columnIdentifierForTag(int tag);
// The table's answer for `item` (its selector and tag), setting its state, title or hidden
// flag where a row says so; nullopt for a selector the table has no row for.
std::optional<bool> validateMenuItem(const TabMenuState& state, QAction* item);
}  // namespace MenuValidation
