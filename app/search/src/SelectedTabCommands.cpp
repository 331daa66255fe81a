/*
 * Connects the window's toolbar and commands to whichever tab is selected at the moment of the
 * call. Commands are found by method signature through Qt's meta-object system, first on the tab's
 * command object and then on the tab itself, so a command nobody implements is skipped silently.
 * Validation uses the same lookup to disable items without an implementation. Three items open
 * menus of the window and therefore work without a tab.
 */
#include "search/SelectedTabCommands.h"

#include <QCursor>
#include <QAction>
#include <QMenu>
#include <QMetaMethod>
#include <algorithm>

#include "search/CommandRouter.h"
#include "search/SearchTab.h"
#include "search/SearchTabCommands.h"
#include "search/SearchWindow.h"
#include "search/SearchWindowMenus.h"
#include "search/SearchWindowToolbar.h"
#include "search/TabToolbarValidation.h"
#include "search/TemplatesMenu.h"
#include "toolkit/MoreToolbarItem.h"

SelectedTabCommands::SelectedTabCommands(SearchWindow* window) : mWindow(window) {}

std::optional<bool> SelectedTabCommands::validateToolbarItem(MoreToolbarItem* item) {
  const QString id = item->objectName();
  // Tested before the tab lookup, so these three stay enabled even when no search tab is selected.
  if (id == "TemplateItemID" || id == "MergeTabsItemID" || id == "HistoryItemID") return true;  // the window's menus
  SearchTab* tab = mWindow->selectedSearchTab();
  if (!tab) return false;
  // The items with state show the tab's (the layout, the result view, the preview kind…).
  TabToolbarValidation::showState(*tab, item);
  // The tab validates the rest when it knows the item; an item whose command the tab does
  // not carry out is disabled rather than left to do nothing.
  const int method = tab->metaObject()->indexOfMethod("validateToolbarItemIdentifier(QString)");
  if (method < 0) return tabCarriesOut(id);
  bool enabled = true;
  // A direct call is required because the return value is read on the next line; a queued call
  // could not deliver it. If the invocation fails, enabled keeps its initial true.
  tab->metaObject()->method(method).invoke(tab, Qt::DirectConnection, Q_RETURN_ARG(bool, enabled), Q_ARG(QString, id));
  return enabled;
}

// Lists the signatures behind an item, in the index order used by toolbarAction(). Identifiers
// without a case of their own fall back to the generic method that takes the identifier.
QList<QByteArray> SelectedTabCommands::tabMethodsFor(const QString& identifier) {
  if (identifier == "zoomItemID") return {"zoomOut()", "zoomActualSize()", "zoomIn()", "zoomAutomatically()"};
  if (identifier == "ScreenLayoutModeItemID") return {"toggleLayoutWide()", "toggleLayoutTall()"};
  if (identifier == "ResultListModeItemID") return {"contactSheetTable()", "multiColumnTable()", "compactTable()"};
  if (identifier == "changePreviewTypeItemID") return {"changePreviewType(int)"};
  return {"toolbarActionWithIdentifier(QString)"};
}

// The command object wins when both it and the tab have the method. Returns nullptr when neither
// does.
QObject* SelectedTabCommands::carrierOf(SearchTab* tab, const QByteArray& signature) {
  QObject* commands = tab->commandRouter()->commands();
  if (commands->metaObject()->indexOfMethod(signature.constData()) >= 0) return commands;
  return tab->metaObject()->indexOfMethod(signature.constData()) >= 0 ? tab : nullptr;
}

bool SelectedTabCommands::tabCarriesOut(const QString& identifier) const {
  SearchTab* tab = mWindow->selectedSearchTab();
  if (!tab) return false;
  // One available method is enough: a zoom item stays enabled even if just "zoomIn()" is
  // implemented.
  for (const QByteArray& method : tabMethodsFor(identifier))
    if (carrierOf(tab, method)) return true;
  return false;
}

void SelectedTabCommands::forwardToSelectedTab(const char* method, int argument) {
  SearchTab* tab = mWindow->selectedSearchTab();
  if (!tab) return;
  // The sign of the argument selects the overload: "changePreviewType" with 2 looks for
  // "changePreviewType(int)", while a negative argument looks for "()" and passes nothing.
  const QByteArray signature = QByteArray(method) + (argument >= 0 ? "(int)" : "()");
  QObject* carrier = carrierOf(tab, signature);
  if (!carrier) return;
  const QMetaMethod invokable = carrier->metaObject()->method(carrier->metaObject()->indexOfMethod(signature));
  if (argument >= 0) invokable.invoke(carrier, Qt::DirectConnection, Q_ARG(int, argument));
  else invokable.invoke(carrier, Qt::DirectConnection);
}

void SelectedTabCommands::toolbarAction(const QString& identifier, int index) {
  SearchTab* tab = mWindow->selectedSearchTab();
  // Handled before the check for a tab, matching validateToolbarItem(), which enables these items
  // without one.
  if (identifier == "TemplateItemID" || identifier == "MergeTabsItemID" || identifier == "HistoryItemID") {
    // "Bookmarks and History": the Bookmarks menu, which lists both.
    QMenu* menu = identifier == "TemplateItemID"  ? static_cast<QMenu*>(mWindow->menus()->templatesMenu())
                  : identifier == "HistoryItemID" ? static_cast<QMenu*>(mWindow->menus()->bookmarksMenu())
                                                  : mWindow->menus()->mergeMenu();
    MoreToolbarItem* item = mWindow->toolbar()->itemForIdentifier(identifier);
    QWidget* button = item ? item->itemWidget() : nullptr;
    // The menu opens at the button's lower left corner, or at the mouse pointer when the toolbar
    // does not currently hold the item. popup() returns at once without waiting for a choice.
    menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    return;
  }
  if (!tab) return;
  if (identifier == "zoomItemID") {
    static const char* const kZoom[] = {"zoomOut", "zoomActualSize", "zoomIn", "zoomAutomatically"};
    // An index outside 0 to 3 is ignored, which keeps the array access in range.
    if (index >= 0 && index < 4) forwardToSelectedTab(kZoom[index]);
    return;
  }
  if (identifier == "ScreenLayoutModeItemID") {
    // Only 1 selects the tall layout; every other index falls back to wide.
    forwardToSelectedTab(index == 1 ? "toggleLayoutTall" : "toggleLayoutWide");
    return;
  }
  if (identifier == "ResultListModeItemID") {
    static const char* const kModes[] = {"contactSheetTable", "multiColumnTable", "compactTable"};
    if (index >= 0 && index < 3) forwardToSelectedTab(kModes[index]);
    return;
  }
  if (identifier == "changePreviewTypeItemID") {
    // Raising negative values to 0 keeps the call on the "(int)" signature, as
    // forwardToSelectedTab() reads a negative argument as "no argument".
    forwardToSelectedTab("changePreviewType", std::max(index, 0));
    return;
  }
  const QMetaObject* meta = tab->metaObject();
  const int method = meta->indexOfMethod("toolbarActionWithIdentifier(QString)");
  if (method >= 0) meta->method(method).invoke(tab, Qt::DirectConnection, Q_ARG(QString, identifier));
}
