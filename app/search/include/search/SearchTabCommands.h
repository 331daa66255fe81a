// SearchTabCommands: the menu and toolbar commands a search tab carries out itself, each an
// invokable method named after its selector (the CommandRouter and the window's
// SelectedTabCommands find them by name): the index status, the layouts and result views,
// the preview's zoom and kind, the table's columns, the date kind of the results, and saving
// the tab's search as a bookmark or a template. It also remembers whether a search of the tab
// has completed (a bookmark needs one). Owned by the tab's router; main thread only.
#pragma once

#include <QObject>

class SearchTab;

class SearchTabCommands : public QObject {
  Q_OBJECT
public:
  explicit SearchTabCommands(SearchTab* tab, QObject* parent);

  bool searchDone() const { return mSearchDone; }

  Q_INVOKABLE void toggleIndexStatus();
  Q_INVOKABLE void toggleLayout();
  Q_INVOKABLE void toggleLayoutWide();
  Q_INVOKABLE void toggleLayoutTall();
  Q_INVOKABLE void multiColumnTable();
  Q_INVOKABLE void compactTable();
  Q_INVOKABLE void contactSheetTable();
  // The preview's zoom steps, each only when the shown viewer takes it.
  Q_INVOKABLE void zoomOut();
  Q_INVOKABLE void zoomActualSize();
  Q_INVOKABLE void zoomIn();
  Q_INVOKABLE void zoomAutomatically();
  // The preview kind chosen in the toolbar (Alt held: for the shown row only).
  Q_INVOKABLE void changePreviewType(int kind);
  // Shows or hides the column of a menu tag (0 name … 5 location).
  Q_INVOKABLE void customizeColumns(int tag);
  Q_INVOKABLE void useModificationDates();
  Q_INVOKABLE void useCreationDates();
  // Saves the tab's last search, under a name the user gives, as a search bookmark (shown in
  // the Bookmarks menu) or as a template (the Templates menu).
  Q_INVOKABLE void addBookmark();
  Q_INVOKABLE void addTemplate();

private:
  // `kind`: 2 a bookmark, 1 a template.
  void addBookmarkToCollection(int kind);
  // Zoom segment 0 out, 1 actual size, 2 in, 3 to fit.
  void zoom(int segment);

  SearchTab* mTab;
  bool mSearchDone = false;
};
