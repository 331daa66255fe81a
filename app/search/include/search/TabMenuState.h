// TabMenuState: what a search tab's menu validation reads of the tab when its menus open:
// the selection and whether its files are reachable, whether a search has completed, the
// layout, the result view and its rows, the date kind, the preview's view, the multi-column
// table's columns. A plain value, taken on the main thread (of()) and read by
// MenuValidation.
#pragma once

#include <QString>

class SearchTab;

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

  // The state of `tab` (all false and empty for none); `searchDone` as its commands know it.
  static TabMenuState of(const SearchTab* tab, bool searchDone);
};
