// TabMenus: the menu items of a search window whose commands go to its selected tab: the
// View menu's layouts, result views, columns, dates and index status; the Bookmarks menu
// ("Add Search Bookmark", the user's bookmarks and the history, each reopened in a new
// window, "Edit Bookmarks…"); the Templates menu's "New Template…" and "Edit Templates…".
// Each routed item is a QAction named after its selector with its tag as data, validated by
// the selected tab's CommandRouter when its menu opens and carried out through it. Owned by
// its window; main thread only.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QAction;
class QMenu;
class SearchWindow;
class TemplatesMenu;

class TabMenus : public QObject {
  Q_OBJECT
public:
  explicit TabMenus(SearchWindow* window);

  // Adds the tab's items at the top of the window's View menu.
  void addViewItems(QMenu* view);
  // The File menu's commands on the selected found files (text recognition, conversion).
  void addFileItems(QMenu* file);
  // The Bookmarks menu of the window's menu bar.
  TemplatesMenu* buildBookmarksMenu();
  // "New Template…" first and "Edit Templates…" last in the Templates menu.
  void addTemplateItems(TemplatesMenu* templates);

  // A routed item (tag -1: the first of that selector).
  QAction* item(const char* selector, int tag = -1) const;
  // Validates the routed items of `menu` for the selected tab (all disabled without one).
  void validate(QMenu* menu);

private:
  QAction* addItem(QMenu* menu, const char* selector, const QString& title, int tag = -1,
                   const QKeySequence& shortcut = QKeySequence());
  void trigger(QAction* item);
  void openEditor(int32_t kind);

  SearchWindow* mWindow;
  QList<QAction*> mItems;
};
