// MenuValidation: the search tab's answer for a menu item, by the item's selector (its
// objectName) and tag (its data()): enabled or not, and for some items their check state,
// title or visibility. The answer reads only a TabMenuState, taken from the tab when its
// menus open, so the table is the same for every caller. No state of its own; main thread
// only.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QAction;
class SearchTab;

// What the validation table reads of a tab.
struct TabMenuState {
  bool someFileSelected = false;
  bool someFileSelectedAndAllAreAccessible = false;
  bool singleFileSelected = false;
  bool searchDone = false;  // a search of the tab has completed
  bool previewVisible = false;
  bool indexStatusVisible = false;
  int layout = 0;           // 0 wide, 1 tall
  int resultTableMode = 0;  // 0 multi-column, 1 compact, 2 thumbnails
  int activeDateKind = 0;   // 0 modification, 1 creation dates
  int selectedRowCount = 0;
  int firstSelectedRow = -1;
  int rowCount = 0;  // rows of the current result view
  bool recentSearchFolders = false;
  // The preview's view that shows the document now.
  enum class PreviewView { None, Text, PDF, Web } previewView = PreviewView::None;
  // The multi-column table's columns by menu tag (0 name … 5 location): present, shown,
  // header text.
  struct Column {
    bool present = false;
    bool shown = false;
    QString title;
  };
  Column columns[6];

  static TabMenuState of(const SearchTab* tab, bool searchDone);
};

namespace MenuValidation {
// The column identifier of a customizeColumns tag ("name", "rank", "excerpt", "size",
// "date", "location"); empty for other tags.
QString columnIdentifierForTag(int tag);
// The table's answer for `item` (its selector and tag), setting its state, title or hidden
// flag where a row says so; nullopt for a selector the table has no row for.
std::optional<bool> validateMenuItem(const TabMenuState& state, QAction* item);
}  // namespace MenuValidation
