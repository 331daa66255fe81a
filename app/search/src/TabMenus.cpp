/*
 * Builds the menu items that act on the selected search tab and routes them to it. addItem creates
 * and records each routed item; opening a menu runs validate, and choosing an item runs trigger,
 * both of which hand over to the command router of the tab selected at that moment. Items thus
 * hold no tab and keep working when the selection moves. The editor entries bypass this route and
 * open a window-modal editor directly.
 */
#include "search/TabMenus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "search/CommandRouter.h"
#include "search/SearchBookmarks.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "search/TemplatesEditor.h"
#include "search/TemplatesMenu.h"

namespace {
QString Tr(const char* table, const char* english) { return QCoreApplication::translate(table, english); }
QString TrMenu(const char* english) { return Tr("SearchWindow", english); }

// The View menu's tab items: selector, title (table, key), tag.
struct ViewItem {
  // A null selector marks a separator in the list.
  const char* selector;
  const char* table;
  const char* title;
  int tag;
};
}  // namespace

TabMenus::TabMenus(SearchWindow* window) : QObject(window), mWindow(window) {}

QAction* TabMenus::addItem(QMenu* menu, const char* selector, const QString& title, int tag,
                           const QKeySequence& shortcut) {
  auto* item = new QAction(title, menu);
  // The object name carries the selector, which item() searches by; several items may share one
  // and differ by tag.
  item->setObjectName(selector);
  // A negative tag stores no data, and item() then reads the missing value as 0.
  if (tag >= 0) item->setData(tag);
  if (!shortcut.isEmpty()) item->setShortcut(shortcut);
  menu->addAction(item);
  mItems << item;
  connect(item, &QAction::triggered, this, [this, item] { trigger(item); });
  return item;
}

// Returns the first match in order of creation, or null. A negative tag matches any:
// "customizeColumns" with -1 finds the Name column, with 3 the Size column.
QAction* TabMenus::item(const char* selector, int tag) const {
  for (QAction* a : mItems)
    if (a->objectName() == QLatin1String(selector) && (tag < 0 || a->data().toInt() == tag)) return a;
  return nullptr;
}

void TabMenus::validate(QMenu* menu) {
  SearchTab* tab = mWindow->selectedSearchTab();
  for (QAction* a : menu->actions()) {
    // Separators, submenu titles and the window's own actions aren't recorded in mItems, so their
    // state is left alone.
    if (!mItems.contains(a)) continue;
    if (tab)
      tab->commandRouter()->validateMenuItem(a);
    else
      a->setEnabled(false);
  }
}

void TabMenus::trigger(QAction* item) {
  // A shortcut can fire without its menu being opened, so the tab is looked up again here; with
  // none selected, nothing happens.
  if (SearchTab* tab = mWindow->selectedSearchTab()) tab->commandRouter()->triggerMenuItem(item);
}

void TabMenus::addViewItems(QMenu* view) {
  static const ViewItem kLayouts[] = {
      {"toggleLayoutWide", "DocToolbar2", "Wide Screen Layout", -1},
      {"toggleLayoutTall", "DocToolbar2", "Tall Screen Layout", -1},
      {nullptr, nullptr, nullptr, 0},
      {"multiColumnTable", "DocToolbar2", "Multi-Column Result List", -1},
      {"compactTable", "DocToolbar2", "Compact Result List", -1},
      {"contactSheetTable", "DocToolbar2", "Thumbnails Result List", -1},
      // Enabled while the thumbnails show: the grid stores every result's thumbnail at once.
      {"buildPersistentCache", "SearchPanelController", "Store Thumbnails of All Results", -1},
      {nullptr, nullptr, nullptr, 0},
  };
  // The items go before the window's own.
  QAction* before = view->actions().value(0);
  // This menu stays the parent of the items after they move, so it must live as long as the view
  // menu; deleting it early would delete them.
  auto* items = new QMenu(view);  // collects the items, then hands them over in order
  for (const ViewItem& spec : kLayouts) {
    if (!spec.selector)
      items->addSeparator();
    else
      addItem(items, spec.selector, Tr(spec.table, spec.title));
  }
  // The multi-column table's columns by tag; each is titled with its header when validated.
  QMenu* columns = items->addMenu(TrMenu("Columns"));
  columns->setObjectName("columnsMenu");
  static const char* const kColumns[] = {"Name", "Relevance", "Excerpt", "Size", "Date", "Location"};
  // The tags 0 to 5 are the same column indexes that TabMenuState::of reads.
  for (int tag = 0; tag < 6; ++tag)
    addItem(columns, "customizeColumns", Tr("SearchPanelController", kColumns[tag]), tag);
  // validate looks only at a menu's direct actions, so the submenu needs its own connection.
  connect(columns, &QMenu::aboutToShow, this, [this, columns] { validate(columns); });
  items->addSeparator();
  addItem(items, "useModificationDates", TrMenu("Use Modification Dates"));
  addItem(items, "useCreationDates", TrMenu("Use Creation Dates"));
  items->addSeparator();
  addItem(items, "toggleIndexStatus", Tr("SearchPanelController", "Hide Index Status"));
  items->addSeparator();
  // actions() returns a copy of the list, so removing while looping is fine. Inserting each action
  // before the same anchor keeps their order: A, then B, then the window's first action.
  for (QAction* a : items->actions()) {
    items->removeAction(a);
    view->insertAction(before, a);
  }
  connect(view, &QMenu::aboutToShow, this, [this, view] { validate(view); });
}

void TabMenus::addFileItems(QMenu* file) {
  file->addSeparator();
  addItem(file, "performOCROnPDF", Tr("SearchPanelController", "Recognize Text in PDF Files…"));
  addItem(file, "convertImagesToPDF", Tr("SearchPanelController", "Convert Images to PDF…"));
  connect(file, &QMenu::aboutToShow, this, [this, file] { validate(file); });
}

TemplatesMenu* TabMenus::buildBookmarksMenu() {
  auto* menu = new TemplatesMenu(TrMenu("Bookmarks"), 2, mWindow);
  menu->setObjectName("bookmarksMenu");
  // The tag is spelled out as -1 only to reach the shortcut parameter after it.
  addItem(menu, "addBookmark", Tr("SearchPanelController", "Add Search Bookmark"), -1,
          QKeySequence(Qt::CTRL | Qt::Key_D));
  menu->addSeparator();
  // After the bookmarks: the history folder, then the editor.
  menu->addSeparator();
  QAction* edit = menu->addAction(TrMenu("Edit Bookmarks…"));
  edit->setObjectName("editBookmarks");
  connect(edit, &QAction::triggered, this, [this] { openEditor(SearchBookmarks::kBookmarks); });
  menu->setCollections({SearchBookmarks::kBookmarks, SearchBookmarks::kHistory}, 2);
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { validate(menu); });
  connect(menu, &TemplatesMenu::templateChosen, this,
          [](const QVBookmark& bookmark) { SearchBookmarks::openInNewWindow(bookmark); });
  return menu;
}

void TabMenus::addTemplateItems(TemplatesMenu* templates) {
  // "New Template…" leads; the templates follow; a separator and the editor close the menu.
  QAction* before = templates->actions().value(0);
  auto* items = new QMenu(templates);
  addItem(items, "addTemplate", TrMenu("New Template…"));
  for (QAction* a : items->actions()) {
    items->removeAction(a);
    templates->insertAction(before, a);
  }
  templates->addSeparator();
  QAction* edit = templates->addAction(TrMenu("Edit Templates…"));
  edit->setObjectName("editTemplates");
  connect(edit, &QAction::triggered, this, [this] { openEditor(SearchBookmarks::kTemplates); });
  // Unlike the bookmarks menu, no templateChosen handler is connected here.
  templates->setCollections({SearchBookmarks::kTemplates}, 2);
  connect(templates, &QMenu::aboutToShow, this, [this, templates] { validate(templates); });
}

void TabMenus::openEditor(int32_t kind) {
  auto* editor = new TemplatesEditor(kind, mWindow);
  // open() returns at once, so the editor must outlive this call and delete itself when closed.
  // The modality is set first because Qt ignores a change on a visible window.
  editor->setAttribute(Qt::WA_DeleteOnClose);
  editor->setWindowModality(Qt::WindowModal);
  editor->open();
}
