/*
 * Builds the main window's menus and connects their items to the shell, to the focused widget or
 * to helpers such as FirstAid and Tips. Most items go through AddShellItem, which finds the shell
 * when the item is chosen; the editing items go through AddEditItem, which finds the focused
 * widget. States that can change, such as enabled items or the recent folders, are worked out in
 * aboutToShow handlers, so they are as fresh as the last opening of the menu.
 */
#include "shell/ShellMenus.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>

#include "shell/CopyWithoutLineBreaks.h"
#include "shell/FirstAid.h"
#include "shell/IndexUpdateCommands.h"
#include "shell/LocalIndex.h"
#include "shell/ProgressGear.h"
#include "shell/SearchCenterController.h"
#include "shell/Tips.h"
#include "shell/RecentFolders.h"
#include "shell/HelpCommands.h"
#include "shell/OpeningRequests.h"

namespace {
// Looks the text up in the "MainMenu" context; without a translation the English text itself comes
// back.
QString Tr(const char* english) { return QCoreApplication::translate("MainMenu", english); }

SearchCenterController* Shell() { return SearchCenterController::sharedInstance(); }

// An item that calls `command` on the shell (nothing before the shell exists).
template <typename Command>
QAction* AddShellItem(QMenu* menu, const char* name, const char* title, Command command) {
  QAction* item = menu->addAction(Tr(title));
  item->setObjectName(name);
  // The shell is looked up at each trigger, not when the menu is built, so an item made early
  // works with a shell created later. With the menu as context object, the connection ends when
  // the menu is destroyed.
  QObject::connect(item, &QAction::triggered, menu, [command] {
    if (SearchCenterController* shell = Shell()) command(*shell);
  });
  return item;
}

// The widget of `window` that has the keyboard focus, when it has the slot `method`.
QWidget* FocusWith(QWidget* window, const char* method) {
  // This is the window's own record of its focused child, not the application's, so it still names
  // the editor while an open menu has the keyboard.
  QWidget* focus = window->focusWidget();
  // The meta-object lists full signatures, so "copy" is looked up as "copy()". A negative index
  // means that the widget has no such method, and the item then has nothing to act on.
  if (!focus || focus->metaObject()->indexOfMethod(QByteArray(method) + "()") < 0) return nullptr;
  return focus;
}

// Whether the editing command `method` can act on `focus` now.
bool EditCommandAvailable(QWidget* focus, const char* method) {
  const QByteArray m(method);
  // Copy and cut share the test for something to copy; cut must also pass the read-only test
  // below.
  if (m == "copy" || m == "cut") {
    if (!CopyWithoutLineBreaks::canCopy(focus)) return false;
  }
  auto* line = qobject_cast<QLineEdit*>(focus);
  auto* text = qobject_cast<QTextEdit*>(focus);
  auto* plain = qobject_cast<QPlainTextEdit*>(focus);
  // At most one of the three casts succeeds. A widget of another class gives three null pointers
  // and counts as editable.
  const bool readOnly = (line && line->isReadOnly()) || (text && text->isReadOnly()) || (plain && plain->isReadOnly());
  if ((m == "cut" || m == "paste" || m == "undo" || m == "redo") && readOnly) return false;
  // Only text counts: a clipboard that holds just an image leaves Paste disabled.
  if (m == "paste") return !QGuiApplication::clipboard()->text().isEmpty();
  if (m == "undo") {
    // A line edit keeps its own undo history, the two text editors keep theirs in the document.
    // For another class the state can't be asked, so having the slot is enough.
    return line ? line->isUndoAvailable() : text ? text->document()->isUndoAvailable()
                                       : plain ? plain->document()->isUndoAvailable() : true;
  }
  if (m == "redo") {
    return line ? line->isRedoAvailable() : text ? text->document()->isRedoAvailable()
                                       : plain ? plain->document()->isRedoAvailable() : true;
  }
  // An empty line edit has nothing to select; the other editors keep the command even when they
  // are empty.
  if (m == "selectAll" && line) return !line->text().isEmpty();
  return true;
}

// The editing commands act on the focused widget, which keeps its own shortcuts.
void AddEditItem(QMenu* menu, QWidget* window, const char* name, const char* title, const char* method) {
  QAction* item = menu->addAction(Tr(title));
  item->setObjectName(name);
  // Becomes null when the window is destroyed, which both handlers below test before they use it.
  QPointer<QWidget> guard(window);
  // The slot is called by name because the class of the focused widget is known only at that
  // moment. `method` is captured as a bare pointer, so callers must pass a string that outlives
  // the menu, such as a literal.
  QObject::connect(item, &QAction::triggered, menu, [guard, method] {
    if (!guard) return;
    if (QWidget* focus = FocusWith(guard, method)) QMetaObject::invokeMethod(focus, method, Qt::DirectConnection);
  });
  // The state is refreshed only when the menu opens. The trigger handler therefore looks for the
  // focus again and does not rely on the enabled state.
  QObject::connect(menu, &QMenu::aboutToShow, item, [item, guard, method] {
    QWidget* focus = guard ? FocusWith(guard, method) : nullptr;
    item->setEnabled(focus && EditCommandAvailable(focus, method));
  });
}
}  // namespace

namespace ShellMenus {

// The window is the parent of this menu, as of the others below, and deletes it; the caller gets a
// pointer without ownership.
QMenu* applicationMenu(QWidget* window) {
  auto* menu = new QMenu(QCoreApplication::translate("SearchCenterController", "Quorval Search"), window);
  menu->setObjectName("applicationMenu");
  QAction* about = AddShellItem(menu, "about", "About Quorval Search", [](SearchCenterController& s) { s.helpCommands().aboutBox(); });
  // On macOS the role lets Qt move the item to the system's application menu; elsewhere it stays
  // here.
  about->setMenuRole(QAction::AboutRole);
  // The package manager installs new versions; the check only tells of one and its page.
  AddShellItem(menu, "checkForUpdates", "Check for Updates…", [](SearchCenterController& s) { s.helpCommands().checkForUpdates(); });
  return menu;
}

QMenu* editMenu(QWidget* window) {
  auto* menu = new QMenu(Tr("Edit"), window);
  menu->setObjectName("editMenu");
  AddEditItem(menu, window, "undo", "Undo", "undo");
  AddEditItem(menu, window, "redo", "Redo", "redo");
  menu->addSeparator();
  AddEditItem(menu, window, "cut", "Cut", "cut");
  AddEditItem(menu, window, "copy", "Copy", "copy");
  // Made by hand and not with AddEditItem, because the command is a function of
  // CopyWithoutLineBreaks and not a slot that the focused widget could be searched for.
  QAction* joined = menu->addAction(Tr("Copy without Line Breaks"));
  joined->setObjectName("copyWithoutLineBreaks");
  QPointer<QWidget> guard(window);
  QObject::connect(joined, &QAction::triggered, menu, [guard] {
    if (guard) CopyWithoutLineBreaks::copy(guard->focusWidget());
  });
  QObject::connect(menu, &QMenu::aboutToShow, joined,
                   [joined, guard] { joined->setEnabled(guard && CopyWithoutLineBreaks::canCopy(guard->focusWidget())); });
  AddEditItem(menu, window, "paste", "Paste", "paste");
  menu->addSeparator();
  AddEditItem(menu, window, "selectAll", "Select All", "selectAll");
  return menu;
}

QMenu* goMenu(QWidget* window) {
  auto* menu = new QMenu(Tr("Go"), window);
  menu->setObjectName("goMenu");
  // The whole menu is rebuilt at each opening. The connection belongs to the menu and not to an
  // item, so it survives clear(), which deletes the menu's old actions along with their
  // connections. With three folders the result is a heading, three items, a separator and Clear
  // Menu.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
    menu->clear();
    SearchCenterController* shell = Shell();
    const QStringList folders = shell ? shell->recentFolders().searchFolders() : QStringList();
    QAction* title = menu->addAction(Tr("Recent Search Folders"));
    // Disabled because it serves as a heading, not as a command.
    title->setEnabled(false);
    for (const QString& folder : folders) {
      // The separators are converted for display only; the handler keeps the folder as it was
      // stored and searches with that.
      QAction* item = menu->addAction(QDir::toNativeSeparators(folder));
      QObject::connect(item, &QAction::triggered, menu, [folder] {
        if (SearchCenterController* s = Shell()) s->opening().searchInFolder(folder);
      });
    }
    menu->addSeparator();
    QAction* clear = AddShellItem(menu, "clearRecentFolders", "Clear Menu",
                                  [](SearchCenterController& s) { s.recentFolders().clear(); });
    // Also disabled while there is no shell, since the list is empty then.
    clear->setEnabled(!folders.isEmpty());
  });
  // A menu with no item would not open: the first filling happens now.
  emit menu->aboutToShow();
  return menu;
}

QMenu* toolsMenu(QWidget* window) {
  auto* menu = new QMenu(Tr("Tools"), window);
  menu->setObjectName("toolsMenu");
  // The command ignores its shell argument, but as a shell item it still does nothing until the
  // shell exists.
  AddShellItem(menu, "firstAid", "Troubleshooting…", [](SearchCenterController&) { FirstAid::run(); });
  // The extractor options list the system's metadata importers, which Linux does not have;
  // the text recognition and conversion progress windows come back from the search window's
  // Window menu, where their items show while a job runs.
  return menu;
}

QMenu* indexingMenu(QWidget* window) {
  auto* menu = new QMenu(Tr("Indexing"), window);
  menu->setObjectName("indexingMenu");
  QAction* update =
      AddShellItem(menu, "updateIndex", "Update Index", [](SearchCenterController& s) { s.indexUpdates().updateIndex(); });
  // The window may be gone when the item is chosen; chooseFolderToUpdate then receives a null
  // window and not a dangling one.
  QPointer<QWidget> guard(window);
  AddShellItem(menu, "updateFolder", "Update Folder…",
               [guard](SearchCenterController& s) { s.indexUpdates().chooseFolderToUpdate(guard); });
  AddShellItem(menu, "updateRunningIndices", "Update All Indices",
               [](SearchCenterController& s) { s.indexUpdates().updateRunningIndices(); });
  QAction* stop = AddShellItem(menu, "abortUpdateRunningIndices", "Stop Updating",
                               [](SearchCenterController& s) { s.indexUpdates().abortUpdateRunningIndices(); });
  menu->addSeparator();
  QAction* rebuild =
      AddShellItem(menu, "rebuildIndex", "Rebuild Index…", [](SearchCenterController& s) { s.indexUpdates().rebuildIndex(); });
  // The index management window's commands live in its own window, opened from the settings.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [update, stop, rebuild] {
    // Update and Rebuild work on the local index, so both need its collection. Stop depends on
    // whether an update can be aborted at this moment. The other two items stay enabled
    // throughout.
    const bool local = LocalIndex::collection() != nullptr;
    update->setEnabled(local);
    rebuild->setEnabled(local);
    stop->setEnabled(IndexUpdateCommands::canAbortUpdate());
  });
  return menu;
}

QMenu* helpMenu(QWidget* window) {
  auto* menu = new QMenu(Tr("Help"), window);
  menu->setObjectName("helpMenu");
  AddShellItem(menu, "help", "Quorval Search Help", [](SearchCenterController& s) { s.helpCommands().help(); });
  AddShellItem(menu, "searchPatternHelp", "Search Syntax", [](SearchCenterController& s) { s.helpCommands().searchPatternHelp(); });
  QAction* tip = AddShellItem(menu, "showTip", "Show Tips…", [](SearchCenterController&) { Tips::tips().showTipManually(); });
  // The item is hidden, not just disabled, when no tip is relevant; the count is taken again at
  // each opening.
  QObject::connect(menu, &QMenu::aboutToShow, tip, [tip] { tip->setVisible(Tips::tips().countRelevantTips() > 0); });
  menu->addSeparator();
  AddShellItem(menu, "gettingStarted", "Getting Started", [](SearchCenterController& s) { s.helpCommands().gettingStarted(); });
  AddShellItem(menu, "goToWebSite", "Quorval Web Site", [](SearchCenterController& s) { s.helpCommands().goToWebSite(); });
  AddShellItem(menu, "quorvalDiscussionGroup", "User Forum", [](SearchCenterController& s) { s.helpCommands().quorvalDiscussionGroup(); });
  AddShellItem(menu, "releaseNotes", "Release Notes", [](SearchCenterController& s) { s.helpCommands().releaseNotes(); });
  AddShellItem(menu, "discoverSatchel", "Discover Satchel…", [](SearchCenterController& s) { s.helpCommands().discoverSatchel(); });
  menu->addSeparator();
  QAction* feedback = AddShellItem(menu, "sendMessageToSupport", "Send Feedback to HVN…",
                                   [](SearchCenterController& s) { s.helpCommands().sendMessageToSupport(); });
  // Replaces the title that AddShellItem looked up in the "MainMenu" context with the translation
  // from the "SearchCenterController" context.
  feedback->setText(QCoreApplication::translate("SearchCenterController", "Send Feedback to HVN…"));
  return menu;
}

// The gear is a child of the bar and is deleted with it.
void addProgressGear(QMenuBar* bar) { bar->setCornerWidget(new ProgressGear(bar), Qt::TopRightCorner); }

}  // namespace ShellMenus
